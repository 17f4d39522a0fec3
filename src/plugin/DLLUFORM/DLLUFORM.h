#pragma once
// TCaptura: the plug-in's pick-list. A lookup button hands it a query, the
// columns whose values come back, a caption and column titles; the dialog
// runs the query on the data server, lets the user narrow it by example and
// search its rows, and hands the chosen row's values back in the button's
// Valores. One instance, Captura, serves every lookup; each opening starts
// from a clean state. Aceptar is the default button at every showing: the
// keyboard focus starts on it (on the grid while there are no rows to
// accept), and a query that turns Aceptar off for a moment hands the focus
// to the grid and back, never to Cancelar, so Enter accepts. Enter in
// «Busqueda por Valor» first runs the search of the typed value; the next
// Enter accepts the row it found. On a screen smaller than the dialog its
// contents scroll.
#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class TCaptura;
}
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SClientDataSet;
class SDCOMConnection;
class TDataSet;
class TDataSource;
class TField;
class TZafrelDBgrid;
class TZFDBQbe;
class TZfCmbCodigo;
class TZNavegador;
class TZPField;

class TCaptura : public QDialog {
    Q_OBJECT
public:
    explicit TCaptura(QWidget* parent = nullptr);
    ~TCaptura() override;

    // Handlers, under the names the resource binds.
    void FormShow(QObject* Sender);
    void DBGrid1DblClick(QObject* Sender);
    void CmbCamposClick(QObject* Sender);
    // Runs before the key changes the text; the key passes on unchanged.
    void edtBusquedaKeyPress(QObject* Sender, QChar& Key);
    void edtBusquedaChange(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void BitBtnAceptarClick(QObject* Sender);
    void Datos1DataChange(QObject* Sender, TField* Field);
    void CdsTmpAfterOpen(TDataSet* DataSet);

    // Components of the resource, under their component names.
    QLabel* Label3;
    TZfCmbCodigo* CmbCampos;
    QLabel* Label4;
    QLineEdit* edtBusqueda;
    QLabel* Label5;
    QLineEdit* edtValor;
    QToolButton* SpeedButton1;
    TZafrelDBgrid* DBGrid1;
    TZNavegador* ZNavegador1;
    QFrame* Panel2;
    QPushButton* BitBtnAceptar;
    QPushButton* BitBtn2;
    TZFDBQbe* ZFDBQbe1;
    QPushButton* BitBtn3;
    QFrame* sistemas;
    QLabel* ImgZafrel;
    QLabel* LblVersion;
    // Non-visual components, owned by the dialog.
    TDataSource* Datos1;
    SClientDataSet* CdsTmp;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enableAceptar(bool enabled);
    void settleFocus();

    friend bool AbrirCaptura(SDCOMConnection* remoteServer, const QStringList& sql, const QStringList& variables,
                             QStringList& valores, const QStringList& titulos, const QString& titulo);
    friend bool AbrirCapturaCampo(TZPField* field);

    std::unique_ptr<Ui::TCaptura> ui;
    bool FBoAbrir = true;            // true: list every row when shown; false: start with the entry by example
    QStringList FValores;            // the chosen row's values, one per variable
    QStringList FVariables;          // the column names whose values are handed back
    bool aceptarLostFocus_ = false;  // Aceptar gave the focus to the grid when it was turned off
    bool valorBuscado_ = false;      // Enter ran the search of the value as it stands
};

// The dialog instance; the plug-in's load creates it, its unload destroys it.
extern TCaptura* Captura;

// A row was accepted by double-click during the current opening.
extern bool gBoAceptado;
// The current lookup's column titles, one per query column, or empty.
extern QStringList gSlTitulos;
// The search text before the last keystroke, to undo a text that does not
// convert to the search column's type.
extern QString gStBusqueda;

// Opens Captura for `field`: lists every row at once when its Tag is 0, else
// starts with the entry by example. Returns true when a row was accepted; the
// field's Valores then hold the row's values of its Variables, in order.
bool AbrirCapturaCampo(TZPField* field);

// Opens Captura over the query `sql` (lines joined) on `remoteServer`, with
// `titulo` as caption and `titulos` as column titles. Returns true when a row
// was accepted by Aceptar, Enter or double-click. Whatever the result, when
// the transfer produced values `valores` is replaced by exactly those values,
// one per variable handled (fewer when the transfer stopped at a faulty
// variable); otherwise `valores` is left as it was. Errors of the query before
// the dialog is shown propagate.
bool AbrirCaptura(SDCOMConnection* remoteServer, const QStringList& sql, const QStringList& variables,
                  QStringList& valores, const QStringList& titulos, const QString& titulo);
