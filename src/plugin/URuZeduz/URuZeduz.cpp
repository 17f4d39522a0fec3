#include "plugin/URuZeduz/URuZeduz.h"

#include "clib/Application.h"
#include "plugin/DLLUFORM/DLLUFORM.h"
#include "plugin/DRuZeduz/DRuZeduz.h"
#include "plugin/DRuZeduz/DRuZeduzInstance.h"
#include "data/DCOMConnection.h"
#include "data/DataSet.h"
#include "data/DataSource.h"
#include "data/ReadSnapshot.h"
#include "clib/Dispatch.h"
#include "clib/Exceptions.h"
#include "clib/FormatSettings.h"
#include "clib/Strings.h"
#include "controls/TZFDBQbe.h"
#include "controls/TZNotas.h"
#include "controls/TZPField.h"
#include "controls/TZfFecha.h"
#include "plugin/URuZeduz/URuZeduzTextos.h"
#include "framework/Ugnproce.h"
#include "ui_URuZeduz.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <algorithm>

using namespace URuZeduzTextos;

TFrmRuZeduz* FrmRuZeduz = nullptr;

namespace {
// Right margins of the anchored controls in the form's design (743 wide).
constexpr int kMargenDerechoGrupo = 743 - (32 + 665);
constexpr int kMargenDerechoMemo = 665 - (20 + 628);
} // namespace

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
    PnlOkCancel->move(230, 298);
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
    NotasZafrel->TituloForma = TituloNotas;
    NotasZafrel->Forma = FormaNotas;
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
    connect(ZfFecSesi, &TZfFecha::mouseDown, this, Guarded([this] { ZfFecSesiMouseDown(ZfFecSesi); }));
    connect(ZfFecSesi, &TZfFecha::Click, this, Guarded([this] { ZfFecSesiClick(ZfFecSesi); }));
    connect(ZPFieldCodCurs, &TZPField::clicked, this, Guarded([this] { ZPFieldCodCursClick(ZPFieldCodCurs); }));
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
}

bool TFrmRuZeduz::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EdtFecSesi && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Keys that type nothing (arrows, Delete, Home) are not characters.
        if (typed.size() != 1) return false;
        QChar key = typed.front();
        bool accepted = true;
        Dispatch([&] { accepted = EdtFecSesiKeyPress(EdtFecSesi, key); });
        return !accepted;
    }
    if (watched == EdtFecSesi && event->type() == QEvent::FocusOut) {
        // Only a move to another control of the form is an exit; a window
        // losing activation (a message box, another application) is not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !checkingDate_) {
            checkingDate_ = true;
            Dispatch([this] { EdtFecSesiExit(EdtFecSesi); });
            checkingDate_ = false;
        }
    }
    return TFrmFormaProcesos::eventFilter(watched, event);
}

void TFrmRuZeduz::FormCreate(QObject* Sender)
{
    gStNombProg = NombreProgramaHost;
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
    QDate unused;
    if (!TryStrToDate(EdtFecSesi->text(), unused)) {
        EdtFecSesi->setFocus(Qt::OtherFocusReason);
        throw Exception(MsgFechaInvalida);
    }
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
}

void TFrmRuZeduz::ZPFieldCodCursClick(QObject*)
{
    ZPFieldCodCurs->SQL = QStringList{ConsultaCursosInicio + QString::number(Application.Tag) + ConsultaCursosFin};
    if (!AbrirCapturaCampo(ZPFieldCodCurs)) return;

    // The five values come back in the order of Variables; a transfer cut
    // short (an error in the dialog) must not leave half a session here.
    const QStringList& v = ZPFieldCodCurs->Valores;
    if (v.size() < 5) throw Exception(MsgValoresIncompletos);
    EdtRmtPara->setText(v[0]);
    EdtRmtPlcu->setText(v[1]);
    EdtCodSesi->setText(v[2]);
    EdtCodCurs->setText(v[3]);
    EdtNomCurs->setText(v[4]);

    SClientDataSet* horario = QryAuxiliar;
    horario->Close();
    horario->SetCommandText(ConsultaHorario);
    horario->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsInteger(qint32(Application.Tag));
    horario->ParamByName(QStringLiteral("P_RMT_PARA")).SetAsString(EdtRmtPara->text());
    horario->ParamByName(QStringLiteral("P_RMT_PLCU")).SetAsString(EdtRmtPlcu->text());
    horario->ParamByName(QStringLiteral("P_COD_SESI")).SetAsString(EdtCodSesi->text());

    QDate fecha;
    if (!TryStrToDate(EdtFecSesi->text(), fecha)) {
        // The course fields already show the new session while the hours
        // still belong to the previous one: Accept stays off until a lookup
        // finds a timetable.
        BitBtnAcepta->setEnabled(false);
        StrToDate(EdtFecSesi->text());
    }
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
        throw Exception(MsgSinSesiones);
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
    BitBtnAcepta->setEnabled(true);
}

void TFrmRuZeduz::BitBtnAceptaClick(QObject*)
{
    QDate fecha;
    if (!TryStrToDate(EdtFecSesi->text(), fecha)) {
        EdtFecSesi->setFocus(Qt::OtherFocusReason);
        throw Exception(MsgFechaSesionInvalida);
    }
    DtmRuZeduz->gDtFecSesi = QDateTime(fecha, QTime(0, 0));
    DtmRuZeduz->gStObsErva = Trim(MmoObsErva->toPlainText());
    if (EdtCodCurs->text().isEmpty()) throw Exception(MsgSeleccioneCurso);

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
    {
        // The sheet reads one state of the data, from the header to its last
        // page; the preview then holds no read open.
        const TReadSnapshot snapshot(*DCOMCnction);
        cabecera->Open();
        DtmRuZeduz->frxRptRuZeduz->PrepareReport(true);
    }
    DtmRuZeduz->frxRptRuZeduz->ShowReport(true);
}
