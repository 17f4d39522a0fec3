#include "plugin/DRuZeduz/DRuZeduz.h"

#include <QComboBox>
#include <QFile>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "clib/Application.h"
#include "clib/Exceptions.h"
#include "clib/Strings.h"
#include "plugin/DRuZeduz/DRuZeduzSql.h"
#include "plugin/DRuZeduz/UnitClimb.h"
#include "report/DBDataset.h"
#include "report/PdfExport.h"

namespace {

const QString kConnectionName = QStringLiteral("FrmRuZeduz.DCOMCnction");
const QString kFormName = QStringLiteral("FrmRuZeduz");
const QString kTemplatePath = QStringLiteral(":/DRuZeduz/frxRptRuZeduz.json");
const QString kReportSubject = QStringLiteral("Reporte Firma de Asistencia por Sesiones");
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
    RpFdDplin->IndexFieldName = QStringLiteral("APE_ASIS");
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

void TDtmRuZeduz::QryFdDplinCalcFields(TDataSet* DataSet)
{
    auto field = [DataSet](const QString& name) { return DataSet->FieldByName(name); };
    field(QStringLiteral("DtfNmbAsis"))->SetAsString(QString());
    field(QStringLiteral("DtfNmbDepe"))->SetAsString(QString());

    TField* ideNtif = field(QStringLiteral("IDE_NTIF"));
    if (!ideNtif->IsNull()) {
        // Every lookup about the attendee runs in the attendee's own company.
        auto lookUp = [&](SClientDataSet* ds, const QString* statement, const QString& codeParam) {
            ds->Close();
            if (statement) ds->SetCommandText(*statement);
            ds->ParamByName(QStringLiteral("P_COD_EMPR"))
                .SetAsSmallInt(qint16(field(QStringLiteral("COD_EMIN"))->AsInteger()));
            ds->ParamByName(codeParam).SetAsFloat(ideNtif->AsFloat());
            ds->Open();
        };
        auto setName = [&](SClientDataSet* ds, const QString& first, const QString& second, const QString& surname) {
            field(QStringLiteral("DtfNmbAsis"))->SetAsString(JoinName(ds, first, second));
            field(QStringLiteral("DftApeAsis"))->SetAsString(Trim(Field(ds, surname)));
        };
        // Kind letters are compared as stored: a lower-case letter is no kind.
        const QString kind = field(QStringLiteral("TIP_ASIS"))->AsString();
        if (kind == QLatin1String("E")) {
            lookUp(QryBiEmple, &DRuZeduzSql::kEmployee, QStringLiteral("P_COD_EMPL"));
            setName(QryBiEmple, QStringLiteral("APE_EMPL"), QStringLiteral("NOM_EMPL"), QStringLiteral("APE_EMPL"));
        }
        if (kind == QLatin1String("I")) {
            lookUp(QryGnTerce, nullptr, QStringLiteral("P_COD_TERC"));
            setName(QryGnTerce, QStringLiteral("NOM_TERC"), QStringLiteral("APE_TERC"), QStringLiteral("APE_TERC"));
        }
        if (kind == QLatin1String("F")) {
            SClientDataSet* aux = QryAuxiliar();
            lookUp(aux, &DRuZeduzSql::kFamily, QStringLiteral("P_COD_FAMI"));
            setName(aux, QStringLiteral("NOM_FAMI"), QStringLiteral("APE_FAMI"), QStringLiteral("APE_FAMI"));
        }
        if (kind == QLatin1String("X")) {
            SClientDataSet* aux = QryAuxiliar();
            lookUp(aux, &DRuZeduzSql::kSecondEmployee, QStringLiteral("P_COD_EMPL"));
            setName(aux, QStringLiteral("NOM_EMPL"), QStringLiteral("APE_EMPL"), QStringLiteral("APE_EMPL"));
        }
    }
    resolveUnits(DataSet);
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
    const qint16 company = qint16(integer(QStringLiteral("COD_EMIN")));
    const qint16 tree = qint16(integer(QStringLiteral("COD_ARBO")));
    const QString treeId = attendee->FieldByName(QStringLiteral("IDE_ARBO"))->AsString();

    // Found at the first lookup, not before: a row that needs none needs
    // no auxiliary query either.
    SClientDataSet* aux = nullptr;
    auto lookup = [&](TUnitClimb::Lookup kind, int level, int node) {
        using L = TUnitClimb::Lookup;
        if (!aux) aux = QryAuxiliar();
        aux->Close();
        aux->SetCommandText(kind == L::NodeAtLevel ? DRuZeduzSql::kNodeAtLevel
                                : kind == L::Node  ? DRuZeduzSql::kNode
                                                   : DRuZeduzSql::kNodeNameAtLevel);
        aux->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(company);
        aux->ParamByName(QStringLiteral("P_COD_ARBO")).SetAsSmallInt(tree);
        aux->ParamByName(QStringLiteral("P_IDE_ARBO")).SetAsString(treeId);
        if (kind != L::Node) aux->ParamByName(QStringLiteral("P_COD_NIVE")).SetAsInteger(level);
        aux->ParamByName(QStringLiteral("P_RMT_ANIV")).SetAsInteger(node);
        aux->Open();
        TUnitClimb::Found found;
        found.Name = Trim(Field(aux, QStringLiteral("NOM_NIVE")));
        if (kind != L::NodeNameAtLevel) found.Above = aux->FieldByName(QStringLiteral("RMT_ANTE"))->AsInteger();
        return found;
    };

    const TUnitClimb::Result units = TUnitClimb::Resolve(in, lookup);
    if (units.Unit) attendee->FieldByName(QStringLiteral("DtfNmbDepe"))->SetAsString(*units.Unit);
    if (units.SubUnit) attendee->FieldByName(QStringLiteral("DtfNmbDepe1"))->SetAsString(*units.SubUnit);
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
