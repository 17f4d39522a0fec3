#pragma once
// TFrmFormaProcesos: the base of every process form. It supplies the frame
// around a plug-in's own controls (company list, Accept button, status and
// progress, the hidden query-by-example component with its data source), the
// connection component every remote dataset uses, and a general-purpose
// remote query.
//
// Handlers a derived form takes over by overriding: FormCreate (call the base
// first or where the derived form needs it), cmbEmpresaChange (call the base
// first: on return the chosen company's code is in Application.Tag) and
// BitBtnAceptaClick (replaced). Creation runs from DoCreate, which
// Application.CreateForm calls once the whole form exists.
#include "clib/Export.h"
#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QFrame;
class SDCOMConnection;
class SClientDataSet;
class TDataSource;
class TZFDBQbe;
class TZNotas;

class ZAFREL_GNPROCE_EXPORT TFrmFormaProcesos : public QWidget {
    Q_OBJECT
public:
    explicit TFrmFormaProcesos(QWidget* parent = nullptr);
    ~TFrmFormaProcesos() override;

    // Runs the creation event (FormCreate) through the virtual handler.
    void DoCreate();

    virtual void FormCreate(QObject* Sender);
    virtual void cmbEmpresaChange(QObject* Sender);
    virtual void BitBtnAceptaClick(QObject* Sender);

    // Writes `text` into the status band (PnlStatus), where it stays until
    // the next call; an empty text hides the band's text, and the band
    // (Panel3) shows only while it has a text or its bar has progress.
    void ShowStatus(const QString& text);
    // A wheel over `list` while it is closed scrolls the form instead of
    // changing the list's value.
    static void KeepWheelOff(QComboBox* list);

    // Host resizing of the embedded form: the new size; the new height.
    void CambiarTamano(int width, int height);
    void CambiarAltura(int height);

    // Hands the host's report preview arrangement to the reports held by
    // `components`.
    void PqAsignarRptPreview(const QList<QObject*>& components);

    // Components of the base form, under their component names.
    QFrame* GridPanel1 = nullptr;
    QFrame* PnlMenu = nullptr;
    QFrame* PnlZafrel = nullptr;
    QLabel* ImgZafrel = nullptr;
    QLabel* LblEmpresa = nullptr;
    QComboBox* cmbEmpresa = nullptr;
    QFrame* PnlCliente = nullptr;  // parent of the derived form's own controls
    QFrame* PnlOkCancel = nullptr;
    QPushButton* BitBtnAcepta = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* PnlStatus = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    TZFDBQbe* ZFDBQbe1 = nullptr;
    TDataSource* DtsQbe = nullptr;
    SDCOMConnection* DCOMCnction = nullptr;
    SClientDataSet* QryAuxiliar = nullptr;
    TZNotas* NotasZafrel = nullptr;

private:
    void fillCompanies();
    void selectSessionCompany();
};
