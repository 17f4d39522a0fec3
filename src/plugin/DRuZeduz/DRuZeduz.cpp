#include "plugin/DRuZeduz/DRuZeduz.h"

#include <QComboBox>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "clib/Application.h"
#include "clib/Exceptions.h"
#include "clib/Strings.h"
#include "dataset/DCOMConnection.h"
#include "plugin/DRuZeduz/DRuZeduzSql.h"
#include "plugin/DRuZeduz/UnitClimb.h"
#include "report/DBDataset.h"
#include "report/PdfExport.h"
#include "server/DataServer.h"

namespace {

const QString kConnectionName = QStringLiteral("FrmRuZeduz.DCOMCnction");
const QString kFormName = QStringLiteral("FrmRuZeduz");
const QString kTemplatePath = QStringLiteral(":/DRuZeduz/frxRptRuZeduz.json");
const QString kReportSubject = QStringLiteral("Reporte Firma de Asistencia por Sesiones");
// The sheet lists the attendees by surname. Equal surnames go by the person
// (kind, number and company, the first two as the attendee statement lists
// them), then by what else the row prints, so that every driver gives one
// order whatever order the rows arrive in.
const QString kAttendeeOrder =
    QStringLiteral("APE_ASIS;TIP_ASIS;IDE_NTIF;COD_EMIN;NOM_ASIS;NOM_DEPE;NOM_DEP1;COD_ARBO;IDE_ARBO;RMT_NIVE");
const QString kMsgNoAuxiliar = QStringLiteral("No se encontró la consulta auxiliar del formulario FrmRuZeduz");

enum Flag : unsigned { Req = 1, Fixed = 2, Key = 4, Origin = 8, Calc = 16 };

struct FieldSpec {
    const char* Name;
    TFieldType Type;
    int Size;
    unsigned Flags;
};

constexpr TFieldType kInt16 = TFieldType::Smallint;
constexpr TFieldType kInt32 = TFieldType::Integer;
constexpr TFieldType kFloat = TFieldType::Float;
constexpr TFieldType kStamp = TFieldType::DateTime;
constexpr TFieldType kText = TFieldType::String;
constexpr TFieldType kBlob = TFieldType::Blob;

void AddFields(TDataSet* ds, std::initializer_list<FieldSpec> fields)
{
    for (const FieldSpec& s : fields) {
        TFieldDef def;
        def.Name = QString::fromLatin1(s.Name);
        def.DataType = s.Type;
        def.Size = s.Size;
        def.Required = s.Flags & Req;
        def.FixedChar = s.Flags & Fixed;
        def.Key = s.Flags & Key;
        def.Origin = s.Flags & Origin;
        def.Calculated = s.Flags & Calc;
        ds->AddField(def);
    }
}

void AddParams(SClientDataSet* ds, std::initializer_list<const char*> names)
{
    for (const char* n : names) ds->Params().Add(QString::fromLatin1(n));
}

SClientDataSet* Remote(QObject* owner, const char* name, const char* provider)
{
    auto* ds = new SClientDataSet(owner);
    ds->setObjectName(QString::fromLatin1(name));
    ds->ProviderName = QString::fromLatin1(provider);
    ds->RemoteServerName = kConnectionName;
    ds->Company = 0;
    ds->SAuditFields = true;
    ds->StoreDefs = true;
    return ds;
}

template<class T> T* Component(QObject* owner, const char* name)
{
    auto* c = new T(owner);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// The company chosen on the form, which the host keeps in the application
// object's tag; the server's company columns are 16-bit.
qint16 CompanyCode() { return qint16(int(Application.Tag)); }

QString Field(TDataSet* ds, const QString& name) { return ds->FieldByName(name)->AsString(); }

// Display name: both parts trimmed, one blank between them, the whole left
// as it is (a missing part leaves the blank at an end).
QString JoinName(TDataSet* ds, const QString& first, const QString& second)
{
    return Trim(Field(ds, first)) + QLatin1Char(' ') + Trim(Field(ds, second));
}

// The trainer number taken as an entity's code, rounded as a whole-number
// field reads a float. A number beyond an integer's range is no entity's
// code, so it finds none instead of stopping the sheet.
std::optional<int> EntityCode(double number)
{
    const double code = std::round(number);
    if (!std::isfinite(code) || code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(code);
}

}  // namespace

TDtmRuZeduz::TDtmRuZeduz(QObject* parent) : QObject(parent)
{
    QryQbe = Remote(this, "QryQbe", "DtsPQbe");
    QryQbe->SetCommandText(DRuZeduzSql::kQbe);
    AddFields(QryQbe,
              {
                  {"COD_EMPR", kInt16, 0, Req},
                  {"COD_EMPL", kFloat, 0, Req},
                  {"NOM_EMPL", kText, 25, Fixed},
                  {"APE_EMPL", kText, 40, Req | Fixed},
              });

    // The form gives it its statement (SessionHeaderStatement) before the first open.
    QryFdDplse = Remote(this, "QryFdDplse", "DtsPFdDplse");
    AddParams(QryFdDplse,
              {"P_COD_EMPR", "P_RMT_PARA", "P_RMT_PLCU", "P_FEC_SESI", "P_FEC_SESI", "P_COD_SESI", "P_ANO_CALE",
               "P_MES_CALE", "P_DIA_CALE"});
    AddFields(QryFdDplse,
              {
                  {"RMT_PARA", kInt16, 0, Req | Key | Origin},
                  {"RMT_PLCU", kInt16, 0, Req | Key | Origin},
                  {"COD_SESI", kInt32, 0, Req | Key | Origin},
                  {"NOM_SESI", kText, 100, Req | Fixed | Origin},
                  {"FEC_INIC", kStamp, 0, Req | Origin},
                  {"HOR_INIC", kStamp, 0, Req | Origin},
                  {"HOR_FINA", kStamp, 0, Req | Origin},
                  {"RES_PONS", kFloat, 0, Req | Origin},
                  {"TIP_FORM", kText, 1, Fixed | Origin},
                  {"ENT_EXPO", kFloat, 0, Origin},
                  {"LUG_SESI", kText, 255, Req | Fixed | Origin},
                  {"DtfNmbResp", kText, 80, Calc},
                  {"DtfNmbForm", kText, 65, Calc},
                  {"DtfDepResp", kText, 90, Calc},
                  {"DtfCarResp", kText, 60, Calc},
                  {"DtfRmtNive", kInt32, 0, Calc},
                  {"DtfNmbCurso", kText, 100, Calc},
                  {"DtfCodCurso", kInt32, 0, Calc},
              });
    QryFdDplse->AfterOpen = [this](TDataSet* ds) { QryFdDplseAfterOpen(ds); };
    QryFdDplse->AfterScroll = [this](TDataSet* ds) { QryFdDplseAfterScroll(ds); };
    QryFdDplse->OnCalcFields = [this](TDataSet* ds) { QryFdDplseCalcFields(ds); };

    QryFdDplin = Remote(this, "QryFdDplin", "DtsPFdDplin");
    AddParams(QryFdDplin, {"P_COD_EMPR", "P_RMT_PARA", "P_RMT_PLCU", "P_COD_SESI"});
    AddFields(QryFdDplin,
              {
                  {"RMT_PARA", kInt16, 0, Req},
                  {"RMT_PLCU", kInt16, 0, Req},
                  {"COD_SESI", kInt32, 0, Req},
                  {"TIP_ASIS", kText, 1, Req | Fixed},
                  {"IDE_NTIF", kFloat, 0, Req},
                  {"COD_ARBO", kInt16, 0, 0},
                  {"IDE_ARBO", kText, 2, Fixed},
                  {"RMT_NIVE", kInt32, 0, 0},
                  {"COD_EMIN", kInt16, 0, 0},
                  {"COD_NIV1", kInt32, 0, 0},
                  {"COD_NIV2", kInt32, 0, 0},
                  {"COD_NIV3", kInt32, 0, 0},
                  {"COD_NIV4", kInt32, 0, 0},
                  {"DtfNmbAsis", kText, 128, Calc},
                  {"DtfNmbDepe", kText, 90, Calc},
                  {"DftApeAsis", kText, 100, Calc},
                  {"DtfNmbDepe1", kText, 90, Calc},
              });
    QryFdDplin->AfterOpen = [this](TDataSet* ds) { QryFdDplinAfterOpen(ds); };
    QryFdDplin->OnCalcFields = [this](TDataSet* ds) { QryFdDplinCalcFields(ds); };

    QryGnTerce = Remote(this, "QryGnTerce", "DtsPGnTerce");
    AddParams(QryGnTerce, {"P_COD_EMPR", "P_COD_TERC"});
    AddFields(QryGnTerce,
              {
                  {"COD_TERC", kFloat, 0, Req},
                  {"NOM_TERC", kText, 40, Req | Fixed},
                  {"APE_TERC", kText, 40, Req | Fixed},
              });

    // The server publishes this provider as "DstPBiEmple"; every use sets its statement.
    QryBiEmple = Remote(this, "QryBiEmple", "DstPBiEmple");
    AddParams(QryBiEmple, {"P_COD_EMPR", "P_COD_EMPL"});
    AddFields(QryBiEmple,
              {
                  {"COD_EMPL", kFloat, 0, Req},
                  {"NOM_EMPL", kText, 25, Fixed},
                  {"APE_EMPL", kText, 40, Req | Fixed},
              });

    QryGnNivel = Remote(this, "QryGnNivel", "DtsPGnNivel");
    AddParams(QryGnNivel, {"P_COD_EMPR", "P_COD_ARBO", "P_IDE_ARBO", "P_RMT_ANIV"});
    AddFields(QryGnNivel,
              {
                  {"COD_NIVE", kInt16, 0, Req},
                  {"NOM_NIVE", kText, 90, Req | Fixed},
              });

    frxRptRuZeduz = Component<zrep::TfrxReport>(this, "frxRptRuZeduz");

    QryGnEmpre = Remote(this, "QryGnEmpre", "DtsPGnEmpre");
    AddFields(QryGnEmpre,
              {
                  {"COD_EMPR", kInt16, 0, Req | Key | Origin},
                  {"NOM_EMPR", kText, 80, Req | Fixed | Origin},
                  {"INI_EMPR", kText, 10, Req | Fixed | Origin},
                  {"NIT_EMPR", kFloat, 0, Req | Origin},
                  {"BMP_REPO", kBlob, 0, Origin},
              });

    frxPDFExport = Component<zrep::TfrxPDFExport>(this, "frxPDFExport");
    frxPDFExport->UseFileCache = true;
    frxPDFExport->ShowProgress = true;
    frxPDFExport->OverwritePrompt = false;
    frxPDFExport->DataOnly = false;
    frxPDFExport->PrintOptimized = false;
    frxPDFExport->Outline = false;
    frxPDFExport->Background = false;
    frxPDFExport->HTMLTags = true;
    frxPDFExport->Quality = 95;
    frxPDFExport->Transparency = false;
    frxPDFExport->Subject = kReportSubject;
    // Author and creator stay the engine's organisation setting.
    frxPDFExport->PdfA = false;

    QryFdParam = Remote(this, "QryFdParam", "DtsPFdParam");
    AddParams(QryFdParam, {"P_COD_EMPR", "P_RMT_PARA"});
    AddFields(QryFdParam, {{"CUR_MUEM", kText, 1, Fixed}});

    QryFdEntid = Remote(this, "QryFdEntid", "DtsPFdEntid");
    AddParams(QryFdEntid, {"P_COD_EMPR"});
    AddFields(QryFdEntid,
              {
                  {"COD_ENTI", kInt16, 0, Req},
                  {"NOM_ENTI", kText, 60, Fixed},
              });

    frxDBDtsFdDplse = Component<zrep::TfrxDBDataset>(this, "frxDBDtsFdDplse");
    frxDBDtsFdDplse->UserName = QStringLiteral("QryFdDplse");
    frxDBDtsFdDplse->DataSet = QryFdDplse;
    frxDBDtsFdDplse->FieldAliases = {
        QStringLiteral("RMT_PARA"),   QStringLiteral("RMT_PLCU"),    QStringLiteral("COD_SESI"),
        QStringLiteral("NOM_SESI"),   QStringLiteral("FEC_INIC"),    QStringLiteral("HOR_INIC"),
        QStringLiteral("HOR_FINA"),   QStringLiteral("RES_PONS"),    QStringLiteral("TIP_FORM"),
        QStringLiteral("ENT_EXPO"),   QStringLiteral("LUG_SESI"),    QStringLiteral("DtfNmbResp"),
        QStringLiteral("DtfNmbForm"), QStringLiteral("DtfDepResp"),  QStringLiteral("DtfCarResp"),
        QStringLiteral("DtfRmtNive"), QStringLiteral("DtfNmbCurso"), QStringLiteral("DtfCodCurso"),
    };

    // The report's attendee list is the local sorted copy, under the remote dataset's name.
    frxDBDtsFdDplin = Component<zrep::TfrxDBDataset>(this, "frxDBDtsFdDplin");
    frxDBDtsFdDplin->UserName = QStringLiteral("QryFdDplin");
    frxDBDtsFdDplin->FieldAliases = {
        QStringLiteral("RMT_PARA"), QStringLiteral("RMT_PLCU"), QStringLiteral("COD_SESI"), QStringLiteral("TIP_ASIS"),
        QStringLiteral("IDE_NTIF"), QStringLiteral("COD_ARBO"), QStringLiteral("IDE_ARBO"), QStringLiteral("RMT_NIVE"),
        QStringLiteral("COD_EMIN"), QStringLiteral("NOM_ASIS"), QStringLiteral("NOM_DEPE"), QStringLiteral("APE_ASIS"),
        QStringLiteral("NOM_DEP1"),
    };

    frxDBDtsGnEmpre = Component<zrep::TfrxDBDataset>(this, "frxDBDtsGnEmpre");
    frxDBDtsGnEmpre->UserName = QStringLiteral("QryGnEmpre");
    frxDBDtsGnEmpre->DataSet = QryGnEmpre;

    RpFdDplin = Component<TClientDataSet>(this, "RpFdDplin");
    AddFields(RpFdDplin,
              {
                  {"RMT_PARA", kInt16, 0, Req},
                  {"RMT_PLCU", kInt16, 0, Req},
                  {"COD_SESI", kInt32, 0, Req},
                  {"TIP_ASIS", kText, 1, Req | Fixed},
                  {"IDE_NTIF", kFloat, 0, Req},
                  {"COD_ARBO", kInt16, 0, 0},
                  {"IDE_ARBO", kText, 2, Fixed},
                  {"RMT_NIVE", kInt32, 0, 0},
                  {"COD_EMIN", kInt16, 0, 0},
                  {"NOM_ASIS", kText, 128, 0},
                  {"NOM_DEPE", kText, 90, 0},
                  {"APE_ASIS", kText, 100, 0},
                  {"NOM_DEP1", kText, 90, 0},
              });
    RpFdDplin->IndexFieldNames = kAttendeeOrder;
    RpFdDplin->CreateDataSet();
    frxDBDtsFdDplin->DataSet = RpFdDplin;

    for (zrep::TfrxDBDataset* ds : {frxDBDtsFdDplse, frxDBDtsFdDplin, frxDBDtsGnEmpre}) {
        ds->CloseDataSource = false;
        ds->BCDToCurrency = false;
        frxRptRuZeduz->AddDataset(ds);
    }
    frxRptRuZeduz->PDFExport = frxPDFExport;
    // A page's code sums the identification numbers of its attendee rows.
    frxRptRuZeduz->CodeNumbersView = QStringLiteral("Memo33");
    frxRptRuZeduz->OnGetValue = [this](const QString& name, QVariant& value) { frxRptRuZeduzGetValue(name, value); };
    // The template is a resource of the plug-in; a build without it (the data
    // module's own tests) still gets a working data module.
    if (QFile::exists(kTemplatePath)) frxRptRuZeduz->LoadFromFile(kTemplatePath);
}

TDtmRuZeduz::~TDtmRuZeduz()
{
    // The datasets' handlers reach into siblings; none may run while the
    // children are being deleted.
    for (TDataSet* ds : findChildren<TDataSet*>()) {
        ds->AfterOpen = nullptr;
        ds->AfterScroll = nullptr;
        ds->OnCalcFields = nullptr;
    }
}

const QString& TDtmRuZeduz::SessionHeaderStatement(const QString& driver)
{
    return driver == QLatin1String("ORA") ? DRuZeduzSql::kSessionHeaderOracle : DRuZeduzSql::kSessionHeaderGeneral;
}

SClientDataSet* TDtmRuZeduz::QryAuxiliar() const
{
    if (qryAuxiliar_) return qryAuxiliar_;
    if (QObject* form = Application.FindComponent(kFormName))
        if (auto* q = form->findChild<SClientDataSet*>(QStringLiteral("QryAuxiliar"))) return q;
    throw EDatabaseError(kMsgNoAuxiliar);
}

QComboBox* TDtmRuZeduz::formCombo(const QString& name) const
{
    QObject* form = Application.FindComponent(kFormName);
    return form ? form->findChild<QComboBox*>(name) : nullptr;
}

// ---------------------------------------------------------------------------
// Session header

void TDtmRuZeduz::QryFdDplseAfterOpen(TDataSet*) { openAttendees(); }

void TDtmRuZeduz::QryFdDplseAfterScroll(TDataSet*) { openAttendees(); }

// On an empty header every field reads 0, which opens an empty attendee list.
void TDtmRuZeduz::openAttendees()
{
    QryFdDplin->Close();
    QryFdDplin->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(CompanyCode());
    QryFdDplin->ParamByName(QStringLiteral("P_RMT_PARA"))
        .SetAsSmallInt(qint16(QryFdDplse->FieldByName(QStringLiteral("RMT_PARA"))->AsInteger()));
    QryFdDplin->ParamByName(QStringLiteral("P_RMT_PLCU"))
        .SetAsSmallInt(qint16(QryFdDplse->FieldByName(QStringLiteral("RMT_PLCU"))->AsInteger()));
    QryFdDplin->ParamByName(QStringLiteral("P_COD_SESI"))
        .SetAsInteger(QryFdDplse->FieldByName(QStringLiteral("COD_SESI"))->AsInteger());
    QryFdDplin->Open();
}

void TDtmRuZeduz::QryFdDplseCalcFields(TDataSet*)
{
    TDataSet* hdr = QryFdDplse;
    auto field = [hdr](const QString& name) { return hdr->FieldByName(name); };
    const qint16 company = CompanyCode();

    TField* nmbForm = field(QStringLiteral("DtfNmbForm"));
    TField* nmbResp = field(QStringLiteral("DtfNmbResp"));
    TField* carResp = field(QStringLiteral("DtfCarResp"));
    TField* depResp = field(QStringLiteral("DtfDepResp"));
    nmbForm->SetAsString(QString());
    nmbResp->SetAsString(QString());
    carResp->SetAsString(QString());
    depResp->SetAsString(QString());

    // The responsible person's code is both a third-party and an employee code.
    TField* resPons = field(QStringLiteral("RES_PONS"));
    if (!resPons->IsNull()) {
        const double person = resPons->AsFloat();
        QryGnTerce->Close();
        QryGnTerce->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(company);
        QryGnTerce->ParamByName(QStringLiteral("P_COD_TERC")).SetAsFloat(person);
        QryGnTerce->Open();
        nmbResp->SetAsString(JoinName(QryGnTerce, QStringLiteral("APE_TERC"), QStringLiteral("NOM_TERC")));

        SClientDataSet* aux = QryAuxiliar();
        aux->Close();
        aux->SetCommandText(DRuZeduzSql::kPosition);
        aux->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(company);
        aux->ParamByName(QStringLiteral("P_COD_EMPL")).SetAsFloat(person);
        aux->Open();
        depResp->SetAsString(Trim(Field(aux, QStringLiteral("NOM_NIVE"))));
        carResp->SetAsString(Trim(Field(aux, QStringLiteral("NOM_CARG"))));
        field(QStringLiteral("DtfRmtNive"))->SetAsInteger(aux->FieldByName(QStringLiteral("RMT_NIVE"))->AsInteger());
    }

    const QString tipForm = field(QStringLiteral("TIP_FORM"))->AsString();
    TField* entExpo = field(QStringLiteral("ENT_EXPO"));
    if (!Trim(tipForm).isEmpty() && !entExpo->IsNull()) {
        if (tipForm == QLatin1String("I")) {
            QryFdParam->Close();
            QryFdParam->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(company);
            QryFdParam->ParamByName(QStringLiteral("P_RMT_PARA"))
                .SetAsSmallInt(qint16(field(QStringLiteral("RMT_PARA"))->AsInteger()));
            QryFdParam->Open();
            // "S": the trainer may be an employee of any company.
            const bool anyCompany = Field(QryFdParam, QStringLiteral("CUR_MUEM")) == QLatin1String("S");
            QryBiEmple->Close();
            QryBiEmple->SetCommandText(anyCompany ? DRuZeduzSql::kEmployeeAnyCompany : DRuZeduzSql::kEmployee);
            if (!anyCompany) QryBiEmple->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(company);
            QryBiEmple->ParamByName(QStringLiteral("P_COD_EMPL")).SetAsFloat(entExpo->AsFloat());
            QryBiEmple->Open();
            nmbForm->SetAsString(JoinName(QryBiEmple, QStringLiteral("APE_EMPL"), QStringLiteral("NOM_EMPL")));
        } else if (const std::optional<int> code = EntityCode(entExpo->AsFloat());
                   code && QryFdEntid->Locate(QStringLiteral("COD_ENTI"), *code)) {
            nmbForm->SetAsString(Trim(Field(QryFdEntid, QStringLiteral("NOM_ENTI"))));
        }
    }

    SClientDataSet* aux = QryAuxiliar();
    aux->Close();
    aux->SetCommandText(DRuZeduzSql::kCourse);
    aux->ParamByName(QStringLiteral("PSMCOD_EMPR")).SetAsSmallInt(company);
    aux->ParamByName(QStringLiteral("PINRMT_PARA")).SetAsFloat(field(QStringLiteral("RMT_PARA"))->AsFloat());
    aux->ParamByName(QStringLiteral("PINRMT_PLCU")).SetAsFloat(field(QStringLiteral("RMT_PLCU"))->AsFloat());
    aux->Open();
    field(QStringLiteral("DtfNmbCurso"))->SetAsString(Trim(Field(aux, QStringLiteral("NOM_CURS"))));
    // The code is text on the server ("0042"); the field converts it, empty to null.
    field(QStringLiteral("DtfCodCurso"))->SetAsString(Trim(Field(aux, QStringLiteral("COD_CURS"))));
}

// ---------------------------------------------------------------------------
// Attendees

namespace {

// The lookup that names an attendee of `kind`, as the kind's letter is
// stored (a lower-case letter is no kind).
struct TNameLookup {
    enum Dataset { BiEmple, GnTerce, Auxiliar } On;
    const QString* Statement;  // set as the statement text; null: the dataset's own
    QString CodeParam;
    QString First, Second, Surname;  // the name's parts, first as printed
};

std::optional<TNameLookup> NameLookupOf(const QString& kind)
{
    if (kind == QLatin1String("E"))
        return TNameLookup{TNameLookup::BiEmple,       &DRuZeduzSql::kEmployee,    QStringLiteral("P_COD_EMPL"),
                           QStringLiteral("APE_EMPL"), QStringLiteral("NOM_EMPL"), QStringLiteral("APE_EMPL")};
    if (kind == QLatin1String("I"))
        return TNameLookup{TNameLookup::GnTerce,         nullptr,
                           QStringLiteral("P_COD_TERC"), QStringLiteral("NOM_TERC"),
                           QStringLiteral("APE_TERC"),   QStringLiteral("APE_TERC")};
    if (kind == QLatin1String("F"))
        return TNameLookup{TNameLookup::Auxiliar,      &DRuZeduzSql::kFamily,      QStringLiteral("P_COD_FAMI"),
                           QStringLiteral("NOM_FAMI"), QStringLiteral("APE_FAMI"), QStringLiteral("APE_FAMI")};
    if (kind == QLatin1String("X"))
        return TNameLookup{TNameLookup::Auxiliar,      &DRuZeduzSql::kSecondEmployee, QStringLiteral("P_COD_EMPL"),
                           QStringLiteral("NOM_EMPL"), QStringLiteral("APE_EMPL"),    QStringLiteral("APE_EMPL")};
    return std::nullopt;
}

// Every lookup about the attendee runs in the attendee's own company.
void SetNameParams(TParams& p, const TNameLookup& l, qint16 company, double code)
{
    p.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(company);
    p.ParamByName(l.CodeParam).SetAsFloat(code);
}

const QString& UnitStatement(TUnitClimb::Lookup kind)
{
    using L = TUnitClimb::Lookup;
    return kind == L::NodeAtLevel ? DRuZeduzSql::kNodeAtLevel
        : kind == L::Node         ? DRuZeduzSql::kNode
                                  : DRuZeduzSql::kNodeNameAtLevel;
}

// Where an attendee's node lies in its company's tree.
struct TTreePlace {
    qint16 Company = 0;
    qint16 Tree = 0;
    QString TreeId;
};

void SetUnitParams(TParams& p, const TTreePlace& at, TUnitClimb::Lookup kind, int level, int node)
{
    p.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(at.Company);
    p.ParamByName(QStringLiteral("P_COD_ARBO")).SetAsSmallInt(at.Tree);
    p.ParamByName(QStringLiteral("P_IDE_ARBO")).SetAsString(at.TreeId);
    if (kind != TUnitClimb::Lookup::Node) p.ParamByName(QStringLiteral("P_COD_NIVE")).SetAsInteger(level);
    p.ParamByName(QStringLiteral("P_RMT_ANIV")).SetAsInteger(node);
}

// Attendee rows whose lookups are sent ahead together.
constexpr int kRowsAhead = 1024;

}  // namespace

void TDtmRuZeduz::QryFdDplinCalcFields(TDataSet* DataSet)
{
    const int row = DataSet->RecNo() - 1;
    if (ahead_.Opens != DataSet->Opens() || row < ahead_.From || row >= ahead_.To) sendAhead(DataSet, row);

    auto field = [DataSet](const QString& name) { return DataSet->FieldByName(name); };
    field(QStringLiteral("DtfNmbAsis"))->SetAsString(QString());
    field(QStringLiteral("DtfNmbDepe"))->SetAsString(QString());

    TField* ideNtif = field(QStringLiteral("IDE_NTIF"));
    if (!ideNtif->IsNull()) {
        if (const std::optional<TNameLookup> l = NameLookupOf(field(QStringLiteral("TIP_ASIS"))->AsString())) {
            SClientDataSet* ds = nameDataset(l->On);
            ds->Close();
            if (l->Statement) ds->SetCommandText(*l->Statement);
            SetNameParams(ds->Params(), *l, qint16(field(QStringLiteral("COD_EMIN"))->AsInteger()), ideNtif->AsFloat());
            ds->Open();
            field(QStringLiteral("DtfNmbAsis"))->SetAsString(JoinName(ds, l->First, l->Second));
            field(QStringLiteral("DftApeAsis"))->SetAsString(Trim(Field(ds, l->Surname)));
        }
    }
    resolveUnits(DataSet);
}

SClientDataSet* TDtmRuZeduz::nameDataset(int on) const
{
    switch (on) {
    case TNameLookup::BiEmple: return QryBiEmple;
    case TNameLookup::GnTerce: return QryGnTerce;
    default: return QryAuxiliar();
    }
}

void TDtmRuZeduz::resolveUnits(TDataSet* attendee)
{
    auto integer = [attendee](const QString& name) { return attendee->FieldByName(name)->AsInteger(); };
    TUnitClimb::Input in;
    in.Depth = integer(QStringLiteral("COD_NIV1"));
    in.L2 = integer(QStringLiteral("COD_NIV2"));
    in.L3 = integer(QStringLiteral("COD_NIV3"));
    in.L4 = integer(QStringLiteral("COD_NIV4"));
    in.Node = integer(QStringLiteral("RMT_NIVE"));
    TTreePlace at;
    at.Company = qint16(integer(QStringLiteral("COD_EMIN")));
    at.Tree = qint16(integer(QStringLiteral("COD_ARBO")));
    at.TreeId = attendee->FieldByName(QStringLiteral("IDE_ARBO"))->AsString();

    // Found at the first lookup, not before: a row that needs none needs
    // no auxiliary query either.
    SClientDataSet* aux = nullptr;
    auto lookup = [&](TUnitClimb::Lookup kind, int level, int node) {
        if (!aux) aux = QryAuxiliar();
        aux->Close();
        aux->SetCommandText(UnitStatement(kind));
        SetUnitParams(aux->Params(), at, kind, level, node);
        aux->Open();
        TUnitClimb::Found found;
        found.Name = Trim(Field(aux, QStringLiteral("NOM_NIVE")));
        if (kind != TUnitClimb::Lookup::NodeNameAtLevel)
            found.Above = aux->FieldByName(QStringLiteral("RMT_ANTE"))->AsInteger();
        return found;
    };

    const TUnitClimb::Result units = TUnitClimb::Resolve(in, lookup);
    if (units.Unit) attendee->FieldByName(QStringLiteral("DtfNmbDepe"))->SetAsString(*units.Unit);
    if (units.SubUnit) attendee->FieldByName(QStringLiteral("DtfNmbDepe1"))->SetAsString(*units.SubUnit);
}

// Where the server can take statements ahead (PostgreSQL within the sheet's
// snapshot), the lookups of the next kRowsAhead attendees, from `from` on,
// are sent before their rows are computed: each row's lookups are the ones
// its calculation will make, with the same values, and their answers wait
// for it. The climb of a row depends only on its own previous answer, so
// the rows travel together in rounds: every row's name lookup and first
// unit lookup, then every row's second unit lookup, and so on; a round is
// one round trip for all the rows. The rows' calculations then run as
// always, each lookup taking the answer sent for it. What cannot be
// foreseen (a value that does not convert) is left to the row's own
// calculation, which asks the server itself.
void TDtmRuZeduz::sendAhead(TDataSet* attendees, int from)
{
    const int to = std::min(from + kRowsAhead, attendees->RecordCount());
    ahead_ = {attendees->Opens(), from, to};
    SDCOMConnection* conn = QryFdDplin->Connection();
    TDataServer& server = conn->Server();
    server.DropSentAhead();
    if (!server.CanSendAhead()) return;
    // Without the auxiliary query the rows' own calculations say so.
    SClientDataSet* aux = nullptr;
    try {
        aux = QryAuxiliar();
    } catch (const Exception&) {
        return;
    }
    for (SClientDataSet* ds : {QryBiEmple, QryGnTerce, aux})
        if (ds->Connection() != conn) return;

    auto fieldOf = [attendees](const char* name) { return attendees->FieldByName(QString::fromLatin1(name)); };
    TField* const tipAsis = fieldOf("TIP_ASIS");
    TField* const ideNtif = fieldOf("IDE_NTIF");
    TField* const codEmin = fieldOf("COD_EMIN");
    TField* const codArbo = fieldOf("COD_ARBO");
    TField* const ideArbo = fieldOf("IDE_ARBO");
    TField* const rmtNive = fieldOf("RMT_NIVE");
    TField* const codNiv[] = {fieldOf("COD_NIV1"), fieldOf("COD_NIV2"), fieldOf("COD_NIV3"), fieldOf("COD_NIV4")};

    struct Row {
        TUnitClimb::Input In;
        TTreePlace At;
        std::vector<TUnitClimb::Found> Found;  // the climb's answers so far
        bool Done = false;
    };
    std::vector<Row> rows;
    rows.reserve(size_t(to - from));
    std::vector<TDataServer::Request> requests;
    auto request = [&](SClientDataSet* ds, const QString* statement, auto setParams) {
        TParams p;
        if (statement) p.ParseSQL(*statement);
        else
            for (int i = 0; i < ds->Params().Count(); ++i) p.Add(ds->Params()[i].Name());
        setParams(p);
        requests.push_back({ds->ProviderName, statement ? *statement : ds->CommandText(), SClientDataSet::Bindings(p)});
    };

    for (int r = from; r < to; ++r) {
        auto value = [&](TField* f) { return attendees->RowValue(r, f->Index()); };
        Row row;
        try {
            const QVariant code = value(ideNtif);
            const qint16 company = qint16(codEmin->AsInteger(value(codEmin)));
            if (!code.isNull())
                if (const std::optional<TNameLookup> l = NameLookupOf(tipAsis->AsString(value(tipAsis)))) {
                    const double number = ideNtif->AsFloat(code);
                    request(nameDataset(l->On), l->Statement,
                            [&](TParams& p) { SetNameParams(p, *l, company, number); });
                }
            row.In.Depth = codNiv[0]->AsInteger(value(codNiv[0]));
            row.In.L2 = codNiv[1]->AsInteger(value(codNiv[1]));
            row.In.L3 = codNiv[2]->AsInteger(value(codNiv[2]));
            row.In.L4 = codNiv[3]->AsInteger(value(codNiv[3]));
            row.In.Node = rmtNive->AsInteger(value(rmtNive));
            row.At = {company, qint16(codArbo->AsInteger(value(codArbo))), ideArbo->AsString(value(ideArbo))};
        } catch (const Exception&) {
            row.Done = true;
        }
        rows.push_back(std::move(row));
    }

    // Each round climbs every row one lookup further: the climb is run again
    // over the answers it already has, and the first answer it lacks is asked
    // for. The climb only decides which lookups come next, so past that one it
    // runs on over empty answers, which ask for nothing (an exception to stop
    // it cost more than the rest of the round). A row whose climb lacks no
    // answer is done.
    std::vector<size_t> asking;  // the row of each unit request of the round
    for (;;) {
        asking.clear();
        const size_t names = requests.size();
        for (size_t i = 0; i < rows.size(); ++i) {
            Row& row = rows[i];
            if (row.Done) continue;
            size_t next = 0;
            bool lacking = false;
            TUnitClimb::Resolve(row.In, [&](TUnitClimb::Lookup kind, int level, int node) {
                if (next < row.Found.size()) return row.Found[next++];
                if (!lacking)
                    request(aux, &UnitStatement(kind),
                            [&](TParams& p) { SetUnitParams(p, row.At, kind, level, node); });
                lacking = true;
                return TUnitClimb::Found{};
            });
            if (lacking) asking.push_back(i);
            else
                row.Done = true;
        }
        if (requests.empty()) break;
        const std::vector<TResultSet> answers = server.SendAhead(requests);
        if (answers.size() != requests.size()) return;
        for (size_t k = 0; k < asking.size(); ++k) {
            const TResultSet& a = answers[names + k];
            TUnitClimb::Found found;
            // As the lookup reads it: the first row's number of the node
            // above, 0 without a row or without that column.
            for (qsizetype c = 0; c < a.Columns.size(); ++c)
                if (a.Columns[c].Name == QLatin1String("RMT_ANTE") && a.RowCount() > 0) {
                    const QVariant v = a.Value(0, int(c));
                    bool ok = false;
                    found.Above = v.isNull() ? 0 : v.toInt(&ok);
                    if (!v.isNull() && !ok) rows[asking[k]].Done = true;
                }
            rows[asking[k]].Found.push_back(found);
        }
        requests.clear();
    }
}

// Moving to a row computes its calculated fields, so the copy carries the
// derived names; RpFdDplin orders the rows itself. Both datasets keep their
// fields from creation, so each pair is looked up once per open, not per row.
void TDtmRuZeduz::QryFdDplinAfterOpen(TDataSet* DataSet)
{
    enum class As { Integer, Float, Text };
    struct Column {
        const char* To;
        const char* From;
        As Kind;
    };
    static constexpr Column kColumns[] = {
        {"RMT_PARA", "RMT_PARA", As::Integer}, {"RMT_PLCU", "RMT_PLCU", As::Integer},
        {"COD_SESI", "COD_SESI", As::Integer}, {"TIP_ASIS", "TIP_ASIS", As::Text},
        {"IDE_NTIF", "IDE_NTIF", As::Float},   {"COD_ARBO", "COD_ARBO", As::Integer},
        {"IDE_ARBO", "IDE_ARBO", As::Text},    {"RMT_NIVE", "RMT_NIVE", As::Integer},
        {"COD_EMIN", "COD_EMIN", As::Integer}, {"NOM_ASIS", "DtfNmbAsis", As::Text},
        {"NOM_DEPE", "DtfNmbDepe", As::Text},  {"APE_ASIS", "DftApeAsis", As::Text},
        {"NOM_DEP1", "DtfNmbDepe1", As::Text},
    };
    struct Pair {
        TField* To;
        TField* From;
        As Kind;
    };
    std::vector<Pair> pairs;
    pairs.reserve(std::size(kColumns));
    for (const Column& c : kColumns)
        pairs.push_back({RpFdDplin->FieldByName(QString::fromLatin1(c.To)),
                         DataSet->FieldByName(QString::fromLatin1(c.From)), c.Kind});

    RpFdDplin->EmptyDataSet();
    DataSet->First();
    while (!DataSet->Eof()) {
        RpFdDplin->Insert();
        for (const Pair& p : pairs) {
            switch (p.Kind) {
            case As::Integer: p.To->SetAsInteger(p.From->AsInteger()); break;
            case As::Float: p.To->SetAsFloat(p.From->AsFloat()); break;
            case As::Text: p.To->SetAsString(p.From->AsString()); break;
            }
        }
        RpFdDplin->Post();
        DataSet->Next();
    }
}

// ---------------------------------------------------------------------------
// Report

void TDtmRuZeduz::frxRptRuZeduzGetValue(const QString& VarName, QVariant& Value)
{
    if (VarName == QLatin1String("gStObsErva")) Value = gStObsErva;
    if (VarName == QLatin1String("gDtFecSesi")) Value = gDtFecSesi;
    // The hours are read from the form each time: the user may change them
    // between two runs of the same report.
    if (VarName == QLatin1String("gStHorInic")) {
        QComboBox* cmb = formCombo(QStringLiteral("cmbHorInic"));
        Value = cmb ? cmb->currentText() : QString();
    }
    if (VarName == QLatin1String("gStHorFina")) {
        QComboBox* cmb = formCombo(QStringLiteral("cmbHorFina"));
        Value = cmb ? cmb->currentText() : QString();
    }
}
