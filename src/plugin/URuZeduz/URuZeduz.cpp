#include "plugin/URuZeduz/URuZeduz.h"

#include "clib/Application.h"
#include "clib/Dispatch.h"
#include "clib/Exceptions.h"
#include "clib/FormatSettings.h"
#include "clib/Strings.h"
#include "controls/TZFDBQbe.h"
#include "controls/TZNotas.h"
#include "controls/TZPField.h"
#include "controls/TZfFecha.h"
#include "dataset/DCOMConnection.h"
#include "dataset/DataSet.h"
#include "dataset/DataSource.h"
#include "dataset/ReadSnapshot.h"
#include "framework/Ugnproce.h"
#include "plugin/DLLUFORM/DLLUFORM.h"
#include "plugin/DRuZeduz/DRuZeduz.h"
#include "plugin/DRuZeduz/DRuZeduzInstance.h"
#include "plugin/URuZeduz/URuZeduzTextos.h"
#include "ui_URuZeduz.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

using namespace URuZeduzTextos;

TFrmRuZeduz* FrmRuZeduz = nullptr;

namespace {
// Right margins of the anchored controls in the form's design (743 wide).
constexpr int kMargenDerechoGrupo = 743 - (32 + 665);
constexpr int kMargenDerechoMemo = 665 - (20 + 628);
constexpr int kAnchoDiseno = 743;
constexpr int kPnlOkCancelX = 230;
constexpr int kPanel3X = 7;

// Swallows the mouse press during whose focus change a check showed a
// message. The message box took the button's release, so the press would
// leave the pressed widget drawn down for good; and the click it began is
// no longer what the user meant. Lives until that press or the next turn of
// the event loop, whichever comes first.
class DropInterruptedPress : public QObject {
public:
    static void Arm()
    {
        auto* f = new DropInterruptedPress(qApp);
        qApp->installEventFilter(f);
        QTimer::singleShot(0, f, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
        qApp->removeEventFilter(this);
        deleteLater();
        return true;
    }

private:
    using QObject::QObject;
};

// A read-only field reached by Tab selects its text as a line edit does,
// but from the end back to the start, so that the cursor, and the view with
// it, stays on the first character (a course name blank-filled to 100
// characters would show its blank tail).
class SelectFromStart : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn) return false;
        auto* edit = static_cast<QLineEdit*>(watched);
        edit->removeEventFilter(this);
        QCoreApplication::sendEvent(edit, event);
        edit->installEventFilter(this);
        if (edit->hasSelectedText()) edit->setSelection(edit->text().size(), -edit->text().size());
        else
            edit->setCursorPosition(0);
        return true;
    }
};

void showFromStart(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    // A read-only field shows its text from the first character: the
    // cursor of setText stands at the end, which scrolls a long value (or a
    // blank-filled one) to its tail.
    edit->setCursorPosition(0);
}
}  // namespace

TFrmRuZeduz::TFrmRuZeduz(QWidget* parent) : TFrmFormaProcesos(parent), ui(std::make_unique<Ui::TFrmRuZeduz>())
{
    ui->setupUi(this);
    // The resource places the group box in form coordinates; it belongs to
    // the client panel of the base form, under the company band.
    GroupBox1 = ui->GroupBox1;
    GroupBox1->setParent(PnlCliente);
    GroupBox1->move(32, 37);
    GroupBox1->show();
    EdtFecSesi = ui->EdtFecSesi;
    ZfFecSesi = ui->ZfFecSesi;
    EdtRmtPara = ui->EdtRmtPara;
    EdtRmtPlcu = ui->EdtRmtPlcu;
    EdtCodSesi = ui->EdtCodSesi;
    EdtCodCurs = ui->EdtCodCurs;
    EdtNomCurs = ui->EdtNomCurs;
    ZPFieldCodCurs = ui->ZPFieldCodCurs;
    cmbHorInic = ui->cmbHorInic;
    cmbHorFina = ui->cmbHorFina;
    MmoObsErva = ui->MmoObsErva;

    // Settings on the inherited components.
    PnlOkCancel->move(kPnlOkCancelX, 298);
    BitBtnAcepta->setGeometry(81, 6, BitBtnAcepta->width(), 31);
    Panel3->resize(729, Panel3->height());
    PnlStatus->resize(729, PnlStatus->height());
    ProgressBar1->resize(727, ProgressBar1->height());
    GridPanel1->resize(743, GridPanel1->height());
    PnlMenu->resize(556, PnlMenu->height());
    PnlZafrel->move(557, PnlZafrel->y());
    ImgZafrel->resize(181, 57);
    ZFDBQbe1->Tag = 1;
    ZFDBQbe1->setVisible(false);
    NotasZafrel->TituloForma = kTituloNotas;
    NotasZafrel->Forma = kFormaNotas;
    DCOMCnction->ServerGUID = QStringLiteral("{556CDFE9-5236-43FB-92CB-56F3E70CE933}");
    DCOMCnction->ServerName = QStringLiteral("ZRuZeduz.ZRuZeduzDmr");

    ZPFieldCodCurs->Variables = {QStringLiteral("RMT_PARA"), QStringLiteral("RMT_PLCU"), QStringLiteral("COD_SESI"),
                                 QStringLiteral("COD_CURS"), QStringLiteral("NOM_CURS")};
    ZPFieldCodCurs->Valores = ZPFieldCodCurs->Variables;
    ZPFieldCodCurs->Titulo = QStringLiteral(" Lista de Cursos ");
    ZPFieldCodCurs->Titulos = {QStringLiteral("Parámetro"), QStringLiteral("Secuencial"), QStringLiteral("Sesión"),
                               QStringLiteral("Cód. Curso"), QStringLiteral("Nombre Curso")};
    ZPFieldCodCurs->Tag = 0;

    EdtFecSesi->installEventFilter(this);
    // A dropped text would pass by the date field's key filter.
    EdtFecSesi->setAcceptDrops(false);
    connect(ZfFecSesi, &TZfFecha::mouseDown, this, Guarded([this] { ZfFecSesiMouseDown(ZfFecSesi); }));
    connect(ZfFecSesi, &TZfFecha::Click, this, Guarded([this] { ZfFecSesiClick(ZfFecSesi); }));
    connect(ZPFieldCodCurs, &TZPField::clicked, this, Guarded([this] { ZPFieldCodCursClick(ZPFieldCodCurs); }));

    // The two buttons take no focus; their keys are named in their tooltips,
    // which are also their names for a screen reader.
    ZfFecSesi->setToolTip(kAyudaCalendario);
    ZPFieldCodCurs->setToolTip(kAyudaCursos);
    ZfFecSesi->setAccessibleName(kAyudaCalendario);
    ZPFieldCodCurs->setAccessibleName(kAyudaCursos);
    // Each control is named by its label; without a buddy a screen reader
    // names every one of them after the group box.
    const std::pair<const char*, QWidget*> buddies[] = {
        {"Label4", EdtFecSesi}, {"Label2", EdtRmtPara},  {"Label3", EdtRmtPlcu},  {"Label6", EdtCodSesi},
        {"Label1", EdtCodCurs}, {"Label45", cmbHorInic}, {"Label46", cmbHorFina}, {"Label5", MmoObsErva}};
    for (const auto& [label, control] : buddies) {
        GroupBox1->findChild<QLabel*>(QString::fromLatin1(label))->setBuddy(control);
    }
    EdtNomCurs->setAccessibleName(kNombreCurso);
    for (QLineEdit* e : {EdtRmtPara, EdtRmtPlcu, EdtCodSesi, EdtCodCurs, EdtNomCurs})
        e->installEventFilter(new SelectFromStart(e));
    KeepWheelOff(cmbHorInic);
    KeepWheelOff(cmbHorFina);
    auto* calendario = new QShortcut(QKeySequence(Qt::Key_F4), EdtFecSesi);
    calendario->setContext(Qt::WidgetShortcut);
    connect(calendario, &QShortcut::activated, ZfFecSesi, &TZfFecha::PressAndClick);
    auto* cursos = new QShortcut(QKeySequence(Qt::Key_F2), this);
    cursos->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cursos, &QShortcut::activated, ZPFieldCodCurs, &TZPField::click);
}

TFrmRuZeduz::~TFrmRuZeduz() = default;

void TFrmRuZeduz::resizeEvent(QResizeEvent* event)
{
    TFrmFormaProcesos::resizeEvent(event);
    // The group box and the observations are anchored left, top and right:
    // they keep their right margins as the host resizes the form.
    PnlCliente->resize(width(), PnlCliente->height());
    GroupBox1->resize(std::max(0, PnlCliente->width() - kMargenDerechoGrupo - GroupBox1->x()), GroupBox1->height());
    MmoObsErva->resize(std::max(0, GroupBox1->width() - kMargenDerechoMemo - MmoObsErva->x()), MmoObsErva->height());
    // The panels of fixed width (company band, Accept, status band) stay
    // centred under the group box as it stretches.
    const int shift = std::max(0, width() - kAnchoDiseno) / 2;
    GridPanel1->move(shift, GridPanel1->y());
    PnlOkCancel->move(kPnlOkCancelX + shift, PnlOkCancel->y());
    Panel3->move(kPanel3X + shift, Panel3->y());
}

void TFrmRuZeduz::showEvent(QShowEvent* event)
{
    TFrmFormaProcesos::showEvent(event);
    // The first keyboard focus is the date field, so that typing a date at
    // start-up never lands in the company list. Given once: later showings
    // keep the focus where the user left it.
    if (!focusGiven_) {
        focusGiven_ = true;
        EdtFecSesi->setFocus(Qt::OtherFocusReason);
    }
}

bool TFrmRuZeduz::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != EdtFecSesi) return TFrmFormaProcesos::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: return dateFieldKey(static_cast<QKeyEvent*>(event));
    case QEvent::FocusOut: leaveDateField(static_cast<QFocusEvent*>(event)->reason()); break;
    case QEvent::ContextMenu: {
        // The standard menu, whose Paste goes through the filter too. Its
        // entry is known by its text, the line edit's own "&Paste" in the
        // catalogue's language, before the shortcut.
        std::unique_ptr<QMenu> menu(EdtFecSesi->createStandardContextMenu());
        const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction* a : menu->actions())
            if (a->text().section(u'\t', 0, 0) == paste) {
                disconnect(a, nullptr, EdtFecSesi, nullptr);
                connect(a, &QAction::triggered, this,
                        [this] { pasteIntoDate(QGuiApplication::clipboard()->text(QClipboard::Clipboard)); });
            }
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    case QEvent::MouseButtonRelease:
        // The middle button pastes the selection where the system keeps one.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton
            && QGuiApplication::clipboard()->supportsSelection()) {
            pasteIntoDate(QGuiApplication::clipboard()->text(QClipboard::Selection));
            return true;
        }
        break;
    default: break;
    }
    return TFrmFormaProcesos::eventFilter(watched, event);
}

// True when the key is dropped.
bool TFrmRuZeduz::dateFieldKey(QKeyEvent* key)
{
    if (key->matches(QKeySequence::Paste)) {
        pasteIntoDate(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        return true;
    }
    const QString typed = key->text();
    // Keys that type nothing (arrows, Delete, Home) are not characters.
    if (typed.size() != 1) return false;
    // Nor are the editing shortcuts (Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+Z), which
    // the filter would drop. Ctrl with Alt is AltGr on some systems, which
    // types characters.
    const Qt::KeyboardModifiers mods = key->modifiers();
    if ((mods & (Qt::ControlModifier | Qt::MetaModifier)) && !(mods & Qt::AltModifier)) return false;
    QChar c = typed.front();
    bool accepted = true;
    Dispatch([&] { accepted = EdtFecSesiKeyPress(EdtFecSesi, c); });
    return !accepted;
}

void TFrmRuZeduz::leaveDateField(Qt::FocusReason reason)
{
    // Only a move to another control of the form is an exit; a window
    // losing activation (a message box, another application) is not.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || checkingDate_) return;
    checkingDate_ = true;
    bool failed = false;
    Dispatch([&] {
        try {
            EdtFecSesiExit(EdtFecSesi);
        } catch (...) {
            failed = true;
            throw;
        }
    });
    checkingDate_ = false;
    // The exit runs inside the press that moved the focus; a message it
    // showed interrupted that click.
    if (failed && reason == Qt::MouseFocusReason) DropInterruptedPress::Arm();
}

// The characters of `text` that the key filter lets through as typed.
QString TFrmRuZeduz::typedOnly(const QString& text)
{
    QString kept;
    for (QChar c : text) {
        // Control characters (a copied line's end, a tab) are keys, not text.
        if (c.unicode() < 32) continue;
        QChar key = c;
        if (EdtFecSesiKeyPress(EdtFecSesi, key)) kept += key;
    }
    return kept;
}

void TFrmRuZeduz::pasteIntoDate(const QString& text)
{
    // insert() replaces the selection, keeps the length limit and can be
    // undone, as typing does.
    EdtFecSesi->insert(typedOnly(text));
}

void TFrmRuZeduz::FormCreate(QObject* Sender)
{
    gStNombProg = kNombreProgramaHost;
    DtsQbe->SetDataSet(DtmRuZeduz->QryQbe);
    ZFDBQbe1->SetDataset(DtmRuZeduz->QryQbe);
    TFrmFormaProcesos::FormCreate(Sender);
    PqAsignarRptPreview({DtmRuZeduz});
    ChooseSessionHeader();
}

void TFrmRuZeduz::ChooseSessionHeader()
{
    DtmRuZeduz->QryFdDplse->SetCommandText(QString());
    DtmRuZeduz->QryFdDplse->SetCommandText(TDtmRuZeduz::SessionHeaderStatement(gStDriver));
}

void TFrmRuZeduz::cmbEmpresaChange(QObject* Sender)
{
    TFrmFormaProcesos::cmbEmpresaChange(Sender);
    SClientDataSet* empresas = DtmRuZeduz->QryGnEmpre;
    empresas->Close();
    empresas->Open();
    empresas->Locate(QStringLiteral("COD_EMPR"), int(Application.Tag));
    SClientDataSet* entidades = DtmRuZeduz->QryFdEntid;
    entidades->Close();
    entidades->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(qint16(Application.Tag));
    entidades->Open();
    // A session of another company is no choice in this one: the sheet would
    // find no header and print empty.
    dropSelection();
}

void TFrmRuZeduz::dropSelection()
{
    if (EdtCodCurs->text().isEmpty() && cmbHorInic->count() == 0) return;
    for (QLineEdit* e : {EdtRmtPara, EdtRmtPlcu, EdtCodSesi, EdtCodCurs, EdtNomCurs}) e->clear();
    cmbHorInic->clear();
    cmbHorFina->clear();
    datFecha = QDate();
    intAno = intMes = intDia = 0;
    chosenHours_.clear();
    BitBtnAcepta->setEnabled(false);
    ShowStatus(kMsgEmpresaCambiada);
}

bool TFrmRuZeduz::EdtFecSesiKeyPress(QObject*, QChar& Key)
{
    const ushort c = Key.unicode();
    const bool control = c == 7 || c == 8 || c == 9 || c == 13;
    const bool digit = c >= u'0' && c <= u'9';
    return control || digit || Key == DefaultFormatSettings().DateSeparator;
}

void TFrmRuZeduz::EdtFecSesiExit(QObject*)
{
    QDate fecha;
    if (!TryStrToDate(EdtFecSesi->text(), fecha)) {
        EdtFecSesi->setFocus(Qt::OtherFocusReason);
        throw Exception(kMsgFechaInvalida);
    }
    followDate(fecha);
}

void TFrmRuZeduz::ZfFecSesiMouseDown(QObject*)
{
    QDate d;
    if (!TryStrToDate(EdtFecSesi->text(), d)) d = QDate::currentDate();
    ZfFecSesi->Fecha = DateToStr(d);
}

void TFrmRuZeduz::ZfFecSesiClick(QObject*)
{
    QDate d;
    if (!TryStrToDate(ZfFecSesi->Fecha, d)) d = QDate::currentDate();
    EdtFecSesi->setText(DateToStr(d));
    followDate(d);
}

bool TFrmRuZeduz::followDate(const QDate& fecha)
{
    // The hours in the lists belong to the day the chosen session's
    // timetable was read for; another day re-reads it, so a sheet never
    // prints one day's date beside another day's hours. A day without
    // timetable is said in the status band, not in a message box: the box
    // would stand in the way of the click that took the focus from the date
    // (the course lookup's, say), and Accept, turned off, waits anyway.
    if (EdtCodCurs->text().isEmpty() || fecha == datFecha) return !cmbHorInic->currentText().isEmpty();
    // The hours picked on the day the lists hold come back with that day.
    if (datFecha.isValid() && cmbHorInic->count() > 0)
        chosenHours_[datFecha] = {cmbHorInic->currentText(), cmbHorFina->currentText()};
    prepareTimetable();
    const bool found = readTimetable(fecha, false);
    ShowStatus(found ? QString() : kMsgSinSesiones);
    return found;
}

void TFrmRuZeduz::ZPFieldCodCursClick(QObject*)
{
    ZPFieldCodCurs->SQL = QStringList{kConsultaCursosInicio + QString::number(Application.Tag) + kConsultaCursosFin};
    if (!AbrirCapturaCampo(ZPFieldCodCurs)) return;

    // The five values come back in the order of Variables; a transfer cut
    // short (an error in the dialog) must not leave half a session here.
    const QStringList& v = ZPFieldCodCurs->Valores;
    if (v.size() < 5) throw Exception(kMsgValoresIncompletos);
    showCourse(v);
    prepareTimetable();

    QDate fecha;
    if (!TryStrToDate(EdtFecSesi->text(), fecha)) {
        // The course fields already show the new session while the hours
        // still belong to the previous one: Accept stays off until a lookup
        // finds a timetable.
        BitBtnAcepta->setEnabled(false);
        StrToDate(EdtFecSesi->text());
    }
    chosenHours_.clear();
    ShowStatus(QString());
    if (!readTimetable(fecha, true)) throw Exception(kMsgSinSesiones);
}

void TFrmRuZeduz::showCourse(const QStringList& v)
{
    showFromStart(EdtRmtPara, v[0]);
    showFromStart(EdtRmtPlcu, v[1]);
    showFromStart(EdtCodSesi, v[2]);
    showFromStart(EdtCodCurs, v[3]);
    showFromStart(EdtNomCurs, v[4]);
}

void TFrmRuZeduz::prepareTimetable()
{
    SClientDataSet* horario = QryAuxiliar;
    horario->Close();
    horario->SetCommandText(kConsultaHorario);
    horario->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsInteger(qint32(Application.Tag));
    horario->ParamByName(QStringLiteral("P_RMT_PARA")).SetAsString(EdtRmtPara->text());
    horario->ParamByName(QStringLiteral("P_RMT_PLCU")).SetAsString(EdtRmtPlcu->text());
    horario->ParamByName(QStringLiteral("P_COD_SESI")).SetAsString(EdtCodSesi->text());
}

bool TFrmRuZeduz::readTimetable(const QDate& fecha, bool keepHoursWhenEmpty)
{
    SClientDataSet* horario = QryAuxiliar;
    datFecha = fecha;
    intAno = quint16(fecha.year());
    intMes = quint16(fecha.month());
    intDia = quint16(fecha.day());
    horario->ParamByName(QStringLiteral("P_ANO_CALE")).SetAsWord(intAno);
    horario->ParamByName(QStringLiteral("P_MES_CALE")).SetAsWord(intMes);
    horario->ParamByName(QStringLiteral("P_DIA_CALE")).SetAsWord(intDia);
    horario->Open();

    if (horario->IsEmpty()) {
        BitBtnAcepta->setEnabled(false);
        // A lookup keeps the earlier hours beside the new session; a new
        // date has no hours of its own to show.
        if (!keepHoursWhenEmpty) {
            cmbHorInic->clear();
            cmbHorFina->clear();
        }
        return false;
    }
    cmbHorInic->clear();
    cmbHorFina->clear();
    // Latest row first. The time of day is written with the long time
    // format, whatever the length of the short date.
    const QString& timeFormat = DefaultFormatSettings().LongTimeFormat;
    for (horario->Last(); !horario->Bof(); horario->Prior()) {
        cmbHorInic->addItem(FormatDateTime(timeFormat, horario->FieldByName(QStringLiteral("HOR_INIC"))->AsDateTime()));
        cmbHorFina->addItem(FormatDateTime(timeFormat, horario->FieldByName(QStringLiteral("HOR_FINA"))->AsDateTime()));
    }
    cmbHorInic->setCurrentIndex(0);
    cmbHorFina->setCurrentIndex(0);
    if (const auto chosen = chosenHours_.constFind(fecha); chosen != chosenHours_.cend()) {
        cmbHorInic->setCurrentIndex(std::max(0, cmbHorInic->findText(chosen->first)));
        cmbHorFina->setCurrentIndex(std::max(0, cmbHorFina->findText(chosen->second)));
    }
    BitBtnAcepta->setEnabled(true);
    return true;
}

void TFrmRuZeduz::BitBtnAceptaClick(QObject*)
{
    QDate fecha;
    if (!TryStrToDate(EdtFecSesi->text(), fecha)) {
        EdtFecSesi->setFocus(Qt::OtherFocusReason);
        throw Exception(kMsgFechaSesionInvalida);
    }
    DtmRuZeduz->gDtFecSesi = CalendarDateTime(fecha);
    DtmRuZeduz->gStObsErva = Trim(MmoObsErva->toPlainText());
    if (EdtCodCurs->text().isEmpty()) throw Exception(kMsgSeleccioneCurso);
    // A date typed and accepted without leaving the field (Alt+A) has not
    // been followed yet.
    if (!followDate(fecha)) throw Exception(kMsgSinSesiones);

    SClientDataSet* cabecera = DtmRuZeduz->QryFdDplse;
    cabecera->Close();
    cabecera->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(qint16(Application.Tag));
    cabecera->ParamByName(QStringLiteral("P_RMT_PARA")).SetAsSmallInt(qint16(StrToInt(EdtRmtPara->text())));
    cabecera->ParamByName(QStringLiteral("P_RMT_PLCU")).SetAsSmallInt(qint16(StrToInt(EdtRmtPlcu->text())));
    cabecera->ParamByName(QStringLiteral("P_FEC_SESI")).SetAsDate(StrToDate(EdtFecSesi->text()));
    cabecera->ParamByName(QStringLiteral("P_COD_SESI")).SetAsString(EdtCodSesi->text());
    cabecera->ParamByName(QStringLiteral("P_ANO_CALE")).SetAsWord(intAno);
    cabecera->ParamByName(QStringLiteral("P_MES_CALE")).SetAsWord(intMes);
    cabecera->ParamByName(QStringLiteral("P_DIA_CALE")).SetAsWord(intDia);
    zrep::TfrxReport* reporte = DtmRuZeduz->frxRptRuZeduz;
    reporte->ExportFileName = kTituloNotas + u' ' + fecha.toString(kFormatoFechaArchivo);
    // Previews of two sessions (two windows) tell themselves apart.
    // What a page's code names: the sheet this Accept prints.
    reporte->SheetCode = zrep::PageCode{Application.Tag, StrToInt(EdtRmtPara->text()), StrToInt(EdtRmtPlcu->text()),
                                        Trim(EdtCodSesi->text()).toLongLong(), fecha};
    reporte->PreviewTitle = kTituloVistaPrevia.arg(kTituloNotas, Trim(EdtCodCurs->text()), Trim(EdtNomCurs->text()),
                                                   Trim(EdtCodSesi->text()), DateToStr(fecha));
    {
        // The sheet reads one state of the data, from the header to its last
        // page; the preview then holds no read open.
        const TReadSnapshot snapshot(*DCOMCnction);
        cabecera->Open();
        reporte->PrepareReport(true);
    }
    reporte->ShowReport(true);
}
