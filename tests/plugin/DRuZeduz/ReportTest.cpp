// The data module's report bindings with the plug-in's template: the
// prepared sheet, exported to PDF and read back, carries the derived names
// and the form's current hours.
#include <QFile>
#include <QProcess>

#include "clib/Application.h"
#include "report/Painter.h"
#include "report/PreparedReport.h"
#include "setup/DemoData.h"
#include "support/DmData.h"
#include "support/DmFixture.h"
#include "support/ReferenceImage.h"
#include "support/TestSupport.h"

namespace {

class ReportTest : public DataModuleTest {};

QString PdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_P(ReportTest, SheetCarriesDerivedNamesAndCurrentHours)
{
    if (!QFile::exists(QStringLiteral(":/DRuZeduz/frxRptRuZeduz.json"))) GTEST_SKIP() << "sin plantilla";
    Sql(TreeRows() + PeopleRows() + SessionRows(1));
    Sql({QStringLiteral("INSERT INTO GN_EMPRE VALUES (1, 'EMPRESA DEMO', 'DEMO', 900123456, NULL)"),
         QStringLiteral("INSERT INTO FD_DPLSE VALUES (1, 1, 1, 7, '2026-12-01 00:00:00', '2026-12-31 00:00:00', "
                        "'2026-12-01 08:00:00', '2026-12-01 12:00:00', 900, 'E', 7, 'SALA 2')"),
         Attendee(7, "E", 101, 1, 10, 1, 2, 3, 4), Attendee(7, "I", 102, 1, 0, 0, 0, 0, 0)});
    dm->QryGnEmpre->Open();
    dm->QryFdEntid->ParamByName("P_COD_EMPR").SetAsSmallInt(1);
    dm->QryFdEntid->Open();
    cmbHorInic->addItems({"08:00", "09:30"});
    cmbHorFina->addItems({"12:00"});
    cmbHorInic->setCurrentIndex(1);
    dm->gStObsErva = QStringLiteral("Traer documento de identidad");
    dm->gDtFecSesi = QDateTime(QDate(2026, 12, 3), QTime(0, 0));

    OpenHeader(1, 1, QDate(2026, 12, 3), "7", 2026, 12, 3);
    ASSERT_TRUE(dm->frxRptRuZeduz->PrepareReport(true));
    const QString pdf = TempPath(QStringLiteral("hoja-%1.pdf").arg(QString::fromStdString(GetParam())));
    dm->frxPDFExport->Export(*dm->frxRptRuZeduz, pdf);

    const QString text = PdfText(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext no leyó " << pdf.toStdString();
    for (const char* expected : {"PEREZ GOMEZ ANA", "LUIS ROJAS", "PEÑA RUIZ CARLOS", "SENA REGIONAL",
                                 "AREA FINANCIERA", "SECCION NOMINA", "09:30", "12:00", "Traer documento de identidad"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
}

ZAFREL_INSTANTIATE_DRIVERS(ReportTest);

// The demo session as the form prepares it, drawn at 100 dots per inch: the
// same image from both drivers, and the committed reference's.
class DemoSheetTest : public DataModuleTest {
protected:
    TestDb::Content Content() const override { return TestDb::Content::Demo; }
};

TEST_P(DemoSheetTest, TheFirstPageLooksLikeItsReference)
{
    const TSessionRef s = DemoSession();
    Application.Tag = s.Empresa;
    dm->QryGnEmpre->Open();
    ASSERT_TRUE(dm->QryGnEmpre->Locate(QStringLiteral("COD_EMPR"), s.Empresa));
    dm->QryFdEntid->ParamByName("P_COD_EMPR").SetAsSmallInt(qint16(s.Empresa));
    dm->QryFdEntid->Open();
    // The hours the form lists for the demo day, latest first.
    cmbHorInic->addItems({"10:30", "08:00"});
    cmbHorFina->addItems({"12:00", "10:00"});
    dm->gStObsErva = QString();
    dm->gDtFecSesi = QDateTime(s.Fecha, QTime(0, 0));

    OpenHeader(s.Parametro, s.Secuencial, s.Fecha, QString::number(s.Sesion), s.Fecha.year(), s.Fecha.month(),
               s.Fecha.day());
    ASSERT_TRUE(dm->frxRptRuZeduz->PrepareReport(true));
    const zrep::PreparedReport& sheet = dm->frxRptRuZeduz->Prepared();
    ASSERT_EQ(sheet.PageCount(), 1);
    ExpectLikeReference(zrep::Painter::RenderPage(sheet.Pages[0], kReferenceDpi), sheet.Pages[0],
                        QStringLiteral("demo-first-page"));
}

ZAFREL_INSTANTIATE_DRIVERS(DemoSheetTest);

}  // namespace
