// The data module as the plug-in's load creates it: its components, their
// providers and the report's view of them, and the report's variables.
#include <QComboBox>
#include <QWidget>

#include "clib/Application.h"
#include "plugin/DRuZeduz/DRuZeduz.h"
#include "support/DmFixture.h"

namespace {

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override { dm = Application.CreateForm<TDtmRuZeduz>(QStringLiteral("DtmRuZeduz")); }
    void TearDown() override { Application.DestroyAll(); }
    TDtmRuZeduz* dm = nullptr;
};

QStringList FieldNames(const TDataSet* ds)
{
    QStringList names;
    for (const TField* f : ds->Fields()) names << f->FieldName();
    return names;
}

TEST_F(Catalogue, ComponentsInDeclaredOrderWithTheirProviders)
{
    const struct {
        const char* name;
        const char* provider;  // nullptr: not a remote dataset
    } expected[] = {
        {"QryQbe", "DtsPQbe"},         {"QryFdDplse", "DtsPFdDplse"}, {"QryFdDplin", "DtsPFdDplin"},
        {"QryGnTerce", "DtsPGnTerce"}, {"QryBiEmple", "DstPBiEmple"}, {"QryGnNivel", "DtsPGnNivel"},
        {"frxRptRuZeduz", nullptr},    {"QryGnEmpre", "DtsPGnEmpre"}, {"frxPDFExport", nullptr},
        {"QryFdParam", "DtsPFdParam"}, {"QryFdEntid", "DtsPFdEntid"}, {"frxDBDtsFdDplse", nullptr},
        {"frxDBDtsFdDplin", nullptr},  {"frxDBDtsGnEmpre", nullptr},  {"RpFdDplin", nullptr},
    };
    const QObjectList children = dm->children();
    ASSERT_EQ(children.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(children[i]->objectName(), QLatin1String(expected[i].name));
        auto* remote = qobject_cast<SClientDataSet*>(children[i]);
        ASSERT_EQ(remote != nullptr, expected[i].provider != nullptr);
        if (!remote) continue;
        EXPECT_EQ(remote->ProviderName, QLatin1String(expected[i].provider));
        EXPECT_EQ(remote->RemoteServerName, QStringLiteral("FrmRuZeduz.DCOMCnction"));
        EXPECT_EQ(remote->Company, 0);
        EXPECT_TRUE(remote->SAuditFields);
        EXPECT_FALSE(remote->Active());
    }
}

TEST_F(Catalogue, SessionCodeParameterIsListedForBothDateConditions)
{
    QStringList names;
    dm->QryFdDplse->SetCommandText(TDtmRuZeduz::SessionHeaderStatement(QStringLiteral("PG")));
    for (int i = 0; i < dm->QryFdDplse->Params().Count(); ++i) names << dm->QryFdDplse->Params()[i].Name();
    EXPECT_EQ(names,
              (QStringList{"P_COD_EMPR", "P_RMT_PARA", "P_RMT_PLCU", "P_FEC_SESI", "P_FEC_SESI", "P_COD_SESI",
                           "P_ANO_CALE", "P_MES_CALE", "P_DIA_CALE"}));
}

TEST_F(Catalogue, ReportSeesTheLocalAttendeeTableUnderTheRemoteName)
{
    EXPECT_TRUE(dm->RpFdDplin->Active());
    EXPECT_TRUE(dm->RpFdDplin->IsEmpty());
    EXPECT_EQ(dm->RpFdDplin->IndexFieldNames.section(u';', 0, 0), QStringLiteral("APE_ASIS"))
        << "the list is sorted by surname first";

    EXPECT_EQ(dm->frxDBDtsFdDplin->UserName, QStringLiteral("QryFdDplin"));
    EXPECT_EQ(dm->frxDBDtsFdDplin->DataSet, dm->RpFdDplin);
    EXPECT_EQ(dm->frxDBDtsFdDplin->FieldAliases, FieldNames(dm->RpFdDplin));

    // Every field of the header, the calculated ones included, is offered.
    EXPECT_EQ(dm->frxDBDtsFdDplse->UserName, QStringLiteral("QryFdDplse"));
    EXPECT_EQ(dm->frxDBDtsFdDplse->DataSet, dm->QryFdDplse);
    EXPECT_EQ(dm->frxDBDtsFdDplse->FieldAliases, FieldNames(dm->QryFdDplse));

    EXPECT_EQ(dm->frxDBDtsGnEmpre->UserName, QStringLiteral("QryGnEmpre"));
    EXPECT_EQ(dm->frxDBDtsGnEmpre->DataSet, dm->QryGnEmpre);
    EXPECT_TRUE(dm->frxDBDtsGnEmpre->FieldAliases.isEmpty());

    EXPECT_EQ(dm->frxRptRuZeduz->PDFExport, dm->frxPDFExport);
    EXPECT_EQ(dm->frxPDFExport->Subject, QStringLiteral("Reporte Firma de Asistencia por Sesiones"));
    EXPECT_FALSE(dm->frxPDFExport->Author.isEmpty());
    EXPECT_EQ(dm->frxPDFExport->Author, dm->frxPDFExport->Creator);
}

TEST_F(Catalogue, ReportVariablesReadTheModuleAndTheFormsCurrentHours)
{
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("FrmRuZeduz"));
    Application.Own(form);
    auto* cmbHorInic = new QComboBox(form);
    cmbHorInic->setObjectName(QStringLiteral("cmbHorInic"));
    cmbHorInic->addItems({"08:00", "09:30"});
    auto* cmbHorFina = new QComboBox(form);
    cmbHorFina->setObjectName(QStringLiteral("cmbHorFina"));
    cmbHorFina->addItems({"12:00"});
    dm->gStObsErva = QStringLiteral("Primera línea\nSegunda línea");
    dm->gDtFecSesi = QDateTime(QDate(2026, 12, 3), QTime(0, 0));

    auto ask = [this](const char* name) {
        QVariant v(QStringLiteral("sin cambio"));
        dm->frxRptRuZeduz->OnGetValue(QString::fromLatin1(name), v);
        return v;
    };
    EXPECT_EQ(ask("gStObsErva").toString(), QStringLiteral("Primera línea\nSegunda línea"));
    EXPECT_EQ(ask("gDtFecSesi").toDateTime(), dm->gDtFecSesi);
    EXPECT_EQ(ask("gStHorInic").toString(), QStringLiteral("08:00"));
    EXPECT_EQ(ask("gStHorFina").toString(), QStringLiteral("12:00"));
    // Asked again after the user picks another hour: the new text, not a copy.
    cmbHorInic->setCurrentIndex(1);
    EXPECT_EQ(ask("gStHorInic").toString(), QStringLiteral("09:30"));
    for (const char* other : {"gsthorinic", "GSTOBSERVA", "gStObsErva ", "Page#"})
        EXPECT_EQ(ask(other).toString(), QStringLiteral("sin cambio")) << other;
}

class QbeTest : public DataModuleTest {};

TEST_P(QbeTest, QueryByExampleDatasetOpensEmptyWithFourFields)
{
    dm->QryQbe->Open();
    EXPECT_TRUE(dm->QryQbe->IsEmpty());
    EXPECT_EQ(FieldNames(dm->QryQbe), (QStringList{"COD_EMPR", "COD_EMPL", "NOM_EMPL", "APE_EMPL"}));
}

ZAFREL_INSTANTIATE_DRIVERS(QbeTest);

}  // namespace
