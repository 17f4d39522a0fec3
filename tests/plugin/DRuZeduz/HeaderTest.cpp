// The session header: its statement variants and date conditions, the names
// derived for the responsible person, the trainer and the course, and the
// attendee list it reloads.
#include <QSet>

#include "clib/Application.h"
#include "clib/Exceptions.h"
#include "plugin/DRuZeduz/DRuZeduzSql.h"
#include "support/DmData.h"
#include "support/DmFixture.h"

namespace {

const QDate kDay(2026, 12, 3);

class HeaderTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Sql(TreeRows() + PeopleRows());
        // The form keeps the entities of the current company open.
        dm->QryFdEntid->ParamByName("P_COD_EMPR").SetAsSmallInt(1);
        dm->QryFdEntid->Open();
    }

    // Plan `para`/1, session `sesi`, held through December 2026, with the
    // given responsible person, trainer kind and trainer.
    void Plan(int para, const QString& resPons, const QString& tipForm, const QString& entExpo,
              const QString& curs = QStringLiteral("0042"), int sesi = 7)
    {
        QStringList rows = SessionRows(para, sesi);
        rows << QStringLiteral("INSERT INTO FD_DPLSE VALUES (1, %1, 1, %2, '2026-12-01 00:00:00', "
                               "'2026-12-31 00:00:00', '2026-12-01 08:00:00', '2026-12-01 12:00:00', %3, %4, %5, "
                               "'SALA 2')")
                    .arg(para)
                    .arg(sesi)
                    .arg(resPons, tipForm, entExpo);
        if (!curs.isNull()) {
            rows << QStringLiteral("INSERT INTO FD_PLCUR VALUES (1, %1, 1, '%2')").arg(para).arg(curs)
                 << QStringLiteral("INSERT INTO FD_CURSO SELECT 1, '%1', 'CURSO %1' WHERE NOT EXISTS "
                                   "(SELECT 1 FROM FD_CURSO WHERE COD_EMPR = 1 AND COD_CURS = '%1')")
                        .arg(curs);
        }
        Sql(rows);
    }
    QVariant Value(const char* field) const { return dm->QryFdDplse->FieldByName(field)->Value(); }
    QString Text(const char* field) const { return dm->QryFdDplse->FieldByName(field)->AsString(); }
};

TEST(HeaderStatement, OnlyExactlyOraChoosesTheOracleCast)
{
    using namespace DRuZeduzSql;
    EXPECT_EQ(TDtmRuZeduz::SessionHeaderStatement("ORA"), kSessionHeaderOracle);
    for (const char* driver : {"ora", "", "PG", "SQLITE", "ORA "})
        EXPECT_EQ(TDtmRuZeduz::SessionHeaderStatement(driver), kSessionHeaderGeneral) << driver;
    // The variants differ in the cast alone.
    EXPECT_EQ(QString(kSessionHeaderGeneral)
                  .replace("CAST(MIN(D.COD_SESI) AS INTEGER)", "CAST(MIN(D.COD_SESI) AS NUMBER(10))"),
              kSessionHeaderOracle);
    EXPECT_TRUE(kSessionHeaderGeneral.contains("CAST(MIN(D.COD_SESI) AS INTEGER) AS COD_SESI"));
}

TEST_P(HeaderTest, GeneralStatementDeliversA32BitSessionCode)
{
    Plan(1, "NULL", "NULL", "NULL", "0042", 100000);
    OpenHeader(1, 1, kDay, "100000", 2026, 12, 3);
    ASSERT_EQ(dm->QryFdDplse->RecordCount(), 1);
    EXPECT_EQ(Value("COD_SESI").typeId(), QMetaType::Int);
    EXPECT_EQ(Value("COD_SESI").toInt(), 100000);
}

TEST_P(HeaderTest, OneSessionDateServesBothConditions)
{
    Plan(1, "NULL", "NULL", "NULL");
    const struct {
        QDate asked;
        bool found;
    } cases[] = {
        {{2026, 12, 1}, true},                            // the very day the session starts
        {{2026, 12, 15}, true},  {{2026, 12, 31}, true},  // the day it ends
        {{2026, 11, 30}, false},                          // before
        {{2027, 1, 1}, false},                            // after
    };
    for (const auto& c : cases) {
        OpenHeader(1, 1, c.asked, "7", 2026, 12, 3);
        EXPECT_EQ(dm->QryFdDplse->RecordCount(), c.found ? 1 : 0) << c.asked.toString(Qt::ISODate).toStdString();
    }
}

struct HeaderCase {
    const char* why;
    const char* resPons;
    const char* tipForm;
    const char* entExpo;
    const char* curMuem;  // nullptr: no parameter row
    const char* curs;     // nullptr: no course plan
    QString resp, dep, car;
    QVariant rmtNive;
    QString trainer, course;
    QVariant codCurso;
};

TEST_P(HeaderTest, HeaderNamesComeFromTheirLookups)
{
    const QVariant null;
    const HeaderCase cases[] = {
        {"responsible with an active contract; trainer of any company when CUR_MUEM is S", "900", "'I'", "800", "S",
         "0042", "PEÑA RUIZ CARLOS", "AREA FINANCIERA", "JEFE DE NOMINA", 5, "GIL ROSA", "CURSO 0042", 42},
        {"without S the trainer must be of the current company", "900", "'I'", "800", "N", "0042", "PEÑA RUIZ CARLOS",
         "AREA FINANCIERA", "JEFE DE NOMINA", 5, " ", "CURSO 0042", 42},
        {"no parameter row counts as not S; RES_PONS null leaves the unit number null", "NULL", "'I'", "801", nullptr,
         "0042", "", "", "", null, "SANZ PEDRO", "CURSO 0042", 42},
        {"a responsible person nobody knows: one blank, no contract", "901", "'E'", "7", "S", "0042", " ", "", "", 0,
         "SENA REGIONAL", "CURSO 0042", 42},
        {"a lower-case i is a training entity", "NULL", "'i'", "7", "S", "0042", "", "", "", null, "SENA REGIONAL",
         "CURSO 0042", 42},
        {"an entity that is not of the current company is not found", "NULL", "'E'", "8", "S", "0042", "", "", "", null,
         "", "CURSO 0042", 42},
        {"a trainer number beyond an integer's range is no entity's code", "NULL", "'E'", "9001234567", "S", "0042", "",
         "", "", null, "", "CURSO 0042", 42},
        {"nor is one below it", "NULL", "'X'", "-9001234567", "S", "0042", "", "", "", null, "", "CURSO 0042", 42},
        {"a blank trainer kind means no trainer; no course plan gives no course", "NULL", "' '", "801", "S", nullptr,
         "", "", "", null, "", "", null},
        {"no trainer number means no trainer; an empty course code gives null", "NULL", "'I'", "NULL", "S", "", "", "",
         "", null, "", "CURSO", null},
    };
    int para = 1;
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.why);
        Plan(para, c.resPons, c.tipForm, c.entExpo, c.curs ? QString::fromLatin1(c.curs) : QString());
        if (c.curMuem) Sql({QStringLiteral("INSERT INTO FD_PARAM VALUES (1, %1, '%2')").arg(para).arg(c.curMuem)});

        OpenHeader(para++, 1, kDay, "7", 2026, 12, 3);

        ASSERT_EQ(dm->QryFdDplse->RecordCount(), 1);
        EXPECT_EQ(Text("DtfNmbResp"), c.resp);
        EXPECT_EQ(Text("DtfDepResp"), c.dep);
        EXPECT_EQ(Text("DtfCarResp"), c.car);
        EXPECT_EQ(Value("DtfRmtNive").isNull(), c.rmtNive.isNull());
        EXPECT_EQ(Value("DtfRmtNive").toInt(), c.rmtNive.toInt());
        EXPECT_EQ(Text("DtfNmbForm"), c.trainer);
        EXPECT_EQ(Text("DtfNmbCurso"), c.course);
        EXPECT_EQ(Value("DtfCodCurso").isNull(), c.codCurso.isNull());
        EXPECT_EQ(Value("DtfCodCurso").toInt(), c.codCurso.toInt());
    }
}

TEST_P(HeaderTest, FailingLookupsEndTheOpen)
{
    // A course code that is no whole number cannot become DtfCodCurso.
    Plan(1, "NULL", "NULL", "NULL", "SEG-01");
    EXPECT_THROW(OpenHeader(1, 1, kDay, "7", 2026, 12, 3), EConvertError);

    // The entities are searched where the form left them; closed, they cannot be.
    Plan(2, "NULL", "'E'", "7");
    dm->QryFdEntid->Close();
    EXPECT_THROW(OpenHeader(2, 1, kDay, "7", 2026, 12, 3), EDatabaseError);
}

TEST_P(HeaderTest, OpeningCostsFiveLookupsAndTwoAttendeeLoads)
{
    using namespace DRuZeduzSql;
    Plan(1, "900", "'I'", "800");
    Sql({QStringLiteral("INSERT INTO FD_PARAM VALUES (1, 1, 'S')")});
    const QSet<QString> ours{kSessionHeaderGeneral, kPosition, kEmployeeAnyCompany, kEmployee, kCourse};
    for (int pass = 0; pass < 2; ++pass) {
        Server().ResetStats();
        sent.clear();
        OpenHeader(1, 1, kDay, "7", 2026, 12, 3);
        // Header, third party, position, parameters, employee, course, then
        // the attendees after open and after the first scroll.
        EXPECT_EQ(Server().Stats().Executed, 8);
        QStringList mine;
        for (const QString& s : sent)
            if (ours.contains(s)) mine << s;
        EXPECT_EQ(mine, (QStringList{kSessionHeaderGeneral, kPosition, kEmployeeAnyCompany, kCourse}));
    }
}

TEST_P(HeaderTest, HeaderRowReloadsItsAttendees)
{
    Plan(1, "NULL", "NULL", "NULL");
    Sql({Attendee(7, "E", 101, 1, 10, 1, 2, 3, 4), Attendee(7, "I", 102, 1, 0, 0, 0, 0, 0)});
    Application.Tag = 1;

    OpenHeader(1, 1, kDay, "7", 2026, 12, 3);
    QList<AttendeeLine> lines = ReportLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].Name, QStringLiteral("PEREZ GOMEZ ANA"));
    EXPECT_EQ(lines[0].Unit, QStringLiteral("AREA FINANCIERA"));
    EXPECT_EQ(lines[1].Name, QStringLiteral("LUIS ROJAS"));

    // An empty header opens the attendees of plan 0/0, session 0: none.
    Server().ResetStats();
    OpenHeader(1, 1, QDate(2027, 1, 1), "7", 2026, 12, 3);
    EXPECT_TRUE(dm->QryFdDplse->IsEmpty());
    EXPECT_EQ(Server().Stats().Executed, 2);  // the header and the attendees, no lookup
    EXPECT_TRUE(dm->QryFdDplin->Active());
    for (const char* p : {"P_COD_EMPR", "P_RMT_PARA", "P_RMT_PLCU", "P_COD_SESI"}) {
        const QVariant v = dm->QryFdDplin->ParamByName(p).Value();
        EXPECT_EQ(v.toInt(), QString(p) == "P_COD_EMPR" ? 1 : 0) << p;
    }
    EXPECT_TRUE(dm->RpFdDplin->IsEmpty());
}

ZAFREL_INSTANTIATE_DRIVERS(HeaderTest);

}  // namespace
