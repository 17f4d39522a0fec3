#pragma once
// TFrmRuZeduz: the parameter form the host embeds. The user types or picks
// the session date, picks the course session with the lookup button, picks
// the hours of that session's timetable, may type observations, and Accept
// runs the attendance-signature report.
//
// The choices stay in step: a new valid date re-reads the chosen session's
// timetable for that day (no hours and Accept off, with the message in the
// status band, when there is none; the hours picked on a day come back with
// it), and a company change drops the chosen session and turns Accept off
// until the next lookup, saying so in the status band. A wheel changes no
// closed list. The keyboard reaches the two buttons that take no focus:
// F4 in the date field opens the calendar, F2 anywhere on the form the
// course lookup. The date field keeps the editing keys (Ctrl+A, Ctrl+C,
// Ctrl+X, Ctrl+Z) and lets a pasted text through the same filter as typed
// keys. It holds the first keyboard focus.
#include "framework/TFrmFormaProcesos.h"

#include <QDate>
#include <QHash>
#include <QtGlobal>
#include <memory>

namespace Ui {
class TFrmRuZeduz;
}
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class TZfFecha;
class TZPField;

class TFrmRuZeduz : public TFrmFormaProcesos {
    Q_OBJECT
public:
    explicit TFrmRuZeduz(QWidget* parent = nullptr);
    ~TFrmRuZeduz() override;

    void FormCreate(QObject* Sender) override;
    void cmbEmpresaChange(QObject* Sender) override;
    void BitBtnAceptaClick(QObject* Sender) override;

    // Returns false when the typed character is to be discarded.
    bool EdtFecSesiKeyPress(QObject* Sender, QChar& Key);
    void EdtFecSesiExit(QObject* Sender);
    void ZfFecSesiMouseDown(QObject* Sender);
    void ZfFecSesiClick(QObject* Sender);
    void ZPFieldCodCursClick(QObject* Sender);

    // Gives the session header the statement of the session's driver:
    // the Oracle variant for exactly "ORA", the general one otherwise.
    void ChooseSessionHeader();

    // Controls of the form's resource, under their component names.
    QGroupBox* GroupBox1;
    QLineEdit* EdtFecSesi;
    TZfFecha* ZfFecSesi;
    QLineEdit* EdtRmtPara;
    QLineEdit* EdtRmtPlcu;
    QLineEdit* EdtCodSesi;
    QLineEdit* EdtCodCurs;
    QLineEdit* EdtNomCurs;
    TZPField* ZPFieldCodCurs;
    QComboBox* cmbHorInic;
    QComboBox* cmbHorFina;
    QPlainTextEdit* MmoObsErva;

    // The session date of the last lookup that read it.
    QDate DatFecha() const { return datFecha; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showCourse(const QStringList& valores);
    void prepareTimetable();
    // False when the session has no timetable on `fecha` (Accept is then off).
    bool readTimetable(const QDate& fecha, bool keepHoursWhenEmpty);
    bool followDate(const QDate& fecha);
    void dropSelection();
    bool dateFieldKey(QKeyEvent* key);
    void leaveDateField(Qt::FocusReason reason);
    QString typedOnly(const QString& text);
    void pasteIntoDate(const QString& text);

    std::unique_ptr<Ui::TFrmRuZeduz> ui;
    QDate datFecha;
    quint16 intAno = 0;
    quint16 intMes = 0;
    quint16 intDia = 0;
    // The hours picked on each day of the chosen session, by day.
    QHash<QDate, std::pair<QString, QString>> chosenHours_;
    bool checkingDate_ = false;
    bool focusGiven_ = false;
};

// The instance the plug-in's load creates.
extern TFrmRuZeduz* FrmRuZeduz;
