// Attendee rows: display names and surnames by kind, unit names from the
// organisational tree, the copy into RpFdDplin and what each row costs.
#include <QSet>

#include "clib/Exceptions.h"

#include "plugin/DRuZeduz/DRuZeduzSql.h"
#include "support/DmData.h"
#include "support/DmFixture.h"

namespace {

class AttendeeTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Sql(TreeRows() + PeopleRows());
    }
};

AttendeeLine LineOf(const QList<AttendeeLine>& lines, double ide)
{
    for (const AttendeeLine& l : lines)
        if (l.Ide == ide) return l;
    ADD_FAILURE() << "attendee " << ide << " missing";
    return {};
}

struct NameCase {
    const char* why;
    const char* kind;
    double ide;
    int emin;
    QString name, surname;
};

TEST_P(AttendeeTest, NameAndSurnameFollowTheKind)
{
    const NameCase cases[] = {
        {"an employee is written surname first; blanks inside a part stay", "E", 101, 1, "PEREZ GOMEZ ANA",
         "PEREZ GOMEZ"},
        {"a third party is written name first", "I", 102, 1, "LUIS ROJAS", "ROJAS"},
        {"a family member is written name first", "F", 103, 1, "MARTA DIAZ", "DIAZ"},
        {"kind X reads the second employee table, not BI_EMPLE", "X", 104, 1, "JOSE LARA", "LARA"},
        {"a person the lookup does not find prints as one blank", "E", 105, 1, " ", ""},
        {"an employee of another company is found in the attendee's own company", "E", 106, 2, "MUÑOZ ÁNGELA", "MUÑOZ"},
        {"a missing part leaves the joining blank at the end", "E", 107, 1, "SOLO ", "SOLO"},
        {"kind letters are upper case: a lower-case e is no kind", "e", 101, 1, "", ""},
        {"an unknown kind gets no name", "Z", 102, 1, "", ""},
    };
    QStringList rows;
    for (const NameCase& c : cases) rows << Attendee(7, c.kind, c.ide, c.emin, 0, 0, 0, 0, 0);
    Sql(rows);

    OpenAttendees(1, 1, 7);

    const QList<AttendeeLine> lines = ReportLines();
    ASSERT_EQ(lines.size(), int(std::size(cases)));
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Two rows share code 101 and 102; pick this case's by kind.
        bool seen = false;
        for (dm->RpFdDplin->First(); !dm->RpFdDplin->Eof(); dm->RpFdDplin->Next()) {
            if (dm->RpFdDplin->FieldByName("IDE_NTIF")->AsFloat() != c.ide
                || dm->RpFdDplin->FieldByName("TIP_ASIS")->AsString() != QLatin1String(c.kind))
                continue;
            seen = true;
            EXPECT_EQ(dm->RpFdDplin->FieldByName("NOM_ASIS")->AsString(), c.name);
            EXPECT_EQ(dm->RpFdDplin->FieldByName("APE_ASIS")->AsString(), c.surname);
            EXPECT_EQ(dm->RpFdDplin->FieldByName("COD_EMIN")->AsInteger(), c.emin);
        }
        EXPECT_TRUE(seen);
    }
}

struct UnitCase {
    const char* why;
    int emin, node, niv1, niv2, niv3, niv4;
    QString unit, subUnit;
};

TEST_P(AttendeeTest, UnitsClimbTheTree)
{
    const UnitCase cases[] = {
        {"mode 1 with L4: the node above is the unit, the node itself the sub-unit", 1, 10, 1, 2, 3, 4,
         "AREA FINANCIERA", "SECCION NOMINA"},
        {"mode 2 with L4: both move one step up", 1, 10, 2, 2, 3, 4, "GERENCIA", "AREA FINANCIERA"},
        {"mode 1 without L4 looks at level L3, which node 10 is not", 1, 10, 1, 2, 3, 0, "", ""},
        {"mode 1 without L4 on a node of level L3 names that node", 1, 5, 1, 2, 3, 0, "AREA FINANCIERA", ""},
        {"mode 2 without L4: the node above the L3 node is the unit", 1, 5, 2, 2, 3, 0, "GERENCIA", "AREA FINANCIERA"},
        {"mode 2 without L3 nor L4 names the node at level L2", 1, 1, 2, 2, 0, 0, "GERENCIA", ""},
        {"a node not of level L4 climbs from node 0 and finds nothing", 1, 10, 1, 2, 3, 3, "", ""},
        {"depth selector 0 resolves nothing", 1, 10, 0, 2, 3, 4, "", ""},
        {"depth selector 3 resolves nothing", 1, 10, 3, 2, 3, 4, "", ""},
        {"the attendee's company's tree is climbed", 2, 10, 1, 2, 3, 4, "PLANTA", "TALLER NORTE"},
    };
    QStringList rows;
    double ide = 1;
    for (const UnitCase& c : cases) rows << Attendee(8, "Z", ide++, c.emin, c.node, c.niv1, c.niv2, c.niv3, c.niv4);
    // A null depth selector reads as 0.
    rows << QStringLiteral("INSERT INTO FD_DPLIN VALUES (1, 1, 1, 8, 'Z', 99, 1, 'OR', 10, 1, NULL, 2, 3, 4)");
    Sql(rows);

    OpenAttendees(1, 1, 8);

    const QList<AttendeeLine> lines = ReportLines();
    ASSERT_EQ(lines.size(), int(std::size(cases)) + 1);
    ide = 1;
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.why);
        const AttendeeLine l = LineOf(lines, ide++);
        EXPECT_EQ(l.Unit, c.unit);
        EXPECT_EQ(l.SubUnit, c.subUnit);
    }
    EXPECT_EQ(LineOf(lines, 99).Unit, QString());
    EXPECT_EQ(LineOf(lines, 99).SubUnit, QString());
}

TEST_P(AttendeeTest, ReportListIsInSpanishSurnameOrder)
{
    QStringList rows;
    const char* surnames[] = {"RUIZ", "ABAD", "MORA", "ÁVILA", "PEÑA", "PENA", "PEREZ"};
    double ide = 500;
    for (const char* s : surnames) {
        rows << QStringLiteral("INSERT INTO BI_EMPLE VALUES (1, %1, 'X', '%2')").arg(ide).arg(QString::fromUtf8(s));
        rows << Attendee(9, "E", ide++, 1, 0, 0, 0, 0, 0);
    }
    rows << Attendee(9, "E", 599, 1, 0, 0, 0, 0, 0);  // nobody: empty surname
    Sql(rows);

    OpenAttendees(1, 1, 9);

    QStringList order;
    for (const AttendeeLine& l : ReportLines()) order << l.Surname;
    EXPECT_EQ(order, (QStringList{"", "ABAD", "ÁVILA", "MORA", "PENA", "PEÑA", "PEREZ", "RUIZ"}));
}

// Two employees numbered 1001 in companies 1 and 2 with one surname, and a
// third party of that surname: the statement orders by kind and number
// only, so the two employees may arrive either way round (here company 2's
// row is stored first); the list has one order on every driver.
TEST_P(AttendeeTest, EqualSurnamesComeInOneOrderOnEveryDriver)
{
    Sql({QStringLiteral("INSERT INTO BI_EMPLE VALUES (2, 1001, 'ANA', 'ROJAS')"),
         QStringLiteral("INSERT INTO BI_EMPLE VALUES (1, 1001, 'LUIS', 'ROJAS')"),
         Attendee(9, "I", 102, 1, 0, 0, 0, 0, 0), Attendee(9, "E", 1001, 2, 0, 0, 0, 0, 0),
         Attendee(9, "E", 1001, 1, 0, 0, 0, 0, 0)});

    OpenAttendees(1, 1, 9);

    QStringList names;
    for (const AttendeeLine& l : ReportLines()) names << l.Name;
    EXPECT_EQ(names.join(u'|').toStdString(), "ROJAS LUIS|ROJAS ANA|LUIS ROJAS")
        << "by kind, then number, then the attendee's company";
}

TEST_P(AttendeeTest, EachOpenLeavesExactlyTheNewList)
{
    Sql({Attendee(7, "E", 101, 1, 0, 0, 0, 0, 0), Attendee(7, "I", 102, 1, 0, 0, 0, 0, 0),
         Attendee(9, "F", 103, 1, 0, 0, 0, 0, 0)});

    OpenAttendees(1, 1, 7);
    OpenAttendees(1, 1, 7);
    EXPECT_EQ(ReportLines().size(), 2);

    OpenAttendees(1, 1, 9);
    ASSERT_EQ(ReportLines().size(), 1);
    EXPECT_EQ(ReportLines().first().Name, QStringLiteral("MARTA DIAZ"));

    OpenAttendees(1, 1, 404);
    EXPECT_TRUE(dm->RpFdDplin->Active());
    EXPECT_TRUE(dm->RpFdDplin->IsEmpty());
}

struct CostCase {
    const char* why;
    const char* kind;
    int niv1, niv3, niv4;
    int statements;
    QStringList texts;  // the statement texts of our own among them, in order
};

TEST_P(AttendeeTest, EveryRowCalculationRepeatsEveryLookup)
{
    using namespace DRuZeduzSql;
    const CostCase cases[] = {
        {"a name and no unit", "E", 0, 3, 4, 1, {kEmployee}},
        {"mode 1 with L4: three tree lookups", "I", 1, 3, 4, 4, {kNodeAtLevel, kNode, kNodeNameAtLevel}},
        {"mode 1 without L4: two", "F", 1, 3, 0, 3, {kFamily, kNodeAtLevel, kNodeNameAtLevel}},
        {"mode 2 with L4: five, the first one repeated",
         "X",
         2,
         3,
         4,
         6,
         {kSecondEmployee, kNodeAtLevel, kNode, kNode, kNodeAtLevel, kNode}},
        {"mode 2 without L4: three", "E", 2, 3, 0, 4, {kEmployee, kNodeAtLevel, kNode, kNodeAtLevel}},
        {"no kind: units only", "e", 1, 3, 4, 3, {kNodeAtLevel, kNode, kNodeNameAtLevel}},
        {"no kind and no depth: nothing at all", "Z", 3, 3, 4, 0, {}},
    };
    const QSet<QString> ours{kEmployee, kFamily, kSecondEmployee, kNodeAtLevel, kNode, kNodeNameAtLevel};
    int sesi = 20;
    for (const CostCase& c : cases) {
        SCOPED_TRACE(c.why);
        Sql({Attendee(sesi, c.kind, 101, 1, 10, c.niv1, 2, c.niv3, c.niv4)});
        OpenAttendees(1, 1, sesi++);
        for (int pass = 0; pass < 2; ++pass) {
            Server().ResetStats();
            sent.clear();
            dm->QryFdDplin->First();  // one more calculation of the row
            EXPECT_EQ(Server().Stats().Executed, c.statements);
            QStringList mine;
            for (const QString& s : sent)
                if (ours.contains(s)) mine << s;
            EXPECT_EQ(mine, c.texts);
        }
    }
}

// One open of the attendee list as the server sees it: every statement with
// its values, in order, and the sheet's lines.
struct OpenSeen {
    QList<std::pair<QString, QVector<QVariant>>> statements;
    QList<AttendeeLine> lines;
};

// Inside a sheet's snapshot the rows' lookups may travel ahead together
// (PostgreSQL): the server must still see the statements and values that
// the rows ask one by one, each answer taken by its own lookup and none left
// over, and the sheet must not change. 1,100 rows of every kind and climb
// (nodes found and not, company 2's blank-filled tree, a null code) span
// more than one batch of rows, and a lookup that fails on the server ends
// the sheet with the message it gives one by one.
TEST_P(AttendeeTest, LookupsSentTogetherAreTheRowsOwnAndLeaveTheSheetAsItIs)
{
    const char* const kinds[] = {"E", "I", "F", "X", "e"};
    const double ides[] = {101, 102, 103, 104, 105, 106, 107};
    const int nodes[] = {10, 5, 1, 77};
    QStringList values;
    for (int i = 0; i < 1100; ++i) {
        const int emin = i % 7 == 3 ? 2 : 1;
        const QString ide = i % 97 == 5 ? QStringLiteral("NULL") : QString::number(ides[i % 7], 'f', 0);
        values << QStringLiteral("(1, 1, 1, 9, '%1', %2, 1, '%3', %4, %5, %6, 2, %7, %8)")
                      .arg(QLatin1String(kinds[i % 5]), ide, TreeId(emin))
                      .arg(nodes[i % 4])
                      .arg(emin)
                      .arg(i % 11 == 0 ? 0 : 1 + i % 2)
                      .arg(i % 3 == 0 ? 0 : 3)
                      .arg(i % 6 < 3 ? 4 : 0);
    }
    Sql({QStringLiteral("INSERT INTO FD_DPLIN VALUES ") + values.join(QStringLiteral(", "))});

    auto open = [&](bool inSnapshot) {
        OpenSeen seen;
        Server().OnStatement = [&](const QString& sql, const QVector<QVariant>& v) {
            seen.statements.append({sql, v});
        };
        Server().ResetStats();
        if (inSnapshot) Server().BeginReadSnapshot();
        OpenAttendees(1, 1, 9);
        if (inSnapshot) Server().EndReadSnapshot();
        seen.lines = ReportLines();
        Server().OnStatement = nullptr;
        return seen;
    };
    const OpenSeen alone = open(false);
    EXPECT_EQ(Server().Stats().SentAhead, 0);
    const OpenSeen together = open(true);
    const TStatementStats stats = Server().Stats();
    ASSERT_EQ(together.lines.size(), 1100);
    EXPECT_TRUE(together.statements == alone.statements);
    ASSERT_EQ(together.lines.size(), alone.lines.size());
    for (qsizetype i = 0; i < alone.lines.size(); ++i) {
        const AttendeeLine &a = alone.lines[i], &b = together.lines[i];
        EXPECT_TRUE(a.Ide == b.Ide && a.Name == b.Name && a.Surname == b.Surname && a.Unit == b.Unit
                    && a.SubUnit == b.SubUnit)
            << "row " << i;
    }
    EXPECT_EQ(stats.Unused, 0);
    if (protocol() == QLatin1String("PG")) {
        // All but the first row's second calculation (the copy's First).
        EXPECT_GT(stats.SentAhead, stats.Executed - 10);
        // Two batches of rows, each a round per step of the longest climb.
        EXPECT_LE(stats.Batches, 2 * 5);
    } else {
        EXPECT_EQ(stats.SentAhead, 0);
    }

    // The climb above node 5 fails on the server for company 1 (a division
    // by zero), as if its data were broken, partway through the rows.
    if (protocol() != QLatin1String("PG")) return;
    Sql({QStringLiteral("ALTER TABLE GN_ANIVE RENAME TO GN_ANIVE_DATOS"),
         QStringLiteral("CREATE VIEW GN_ANIVE AS SELECT COD_EMPR, COD_ARBO, IDE_ARBO, RMT_ANIV, CASE WHEN RMT_ANIV = 5 "
                        "AND COD_EMPR = 1 THEN RMT_ANTE / (RMT_ANIV - 5) ELSE RMT_ANTE END AS RMT_ANTE, COD_NIVE, "
                        "NUM_NIVE, IDE_NIVE FROM GN_ANIVE_DATOS")});
    auto failure = [&](bool inSnapshot) {
        QString message;
        if (inSnapshot) Server().BeginReadSnapshot();
        try {
            OpenAttendees(1, 1, 9);
        } catch (const Exception& e) {
            message = e.Message();
        }
        if (inSnapshot) Server().EndReadSnapshot();
        return message;
    };
    const QString oneByOne = failure(false);
    EXPECT_TRUE(oneByOne.contains(QStringLiteral("«DtsPAuxiliar»"))) << oneByOne.toStdString();
    EXPECT_EQ(failure(true).toStdString(), oneByOne.toStdString());
    // The connection is as before: the next sheet reads again.
    Sql({QStringLiteral("DROP VIEW GN_ANIVE"), QStringLiteral("ALTER TABLE GN_ANIVE_DATOS RENAME TO GN_ANIVE")});
    EXPECT_EQ(open(true).lines.size(), 1100);
    EXPECT_EQ(Server().Stats().Unused, 0);
}

ZAFREL_INSTANTIATE_DRIVERS(AttendeeTest);

}  // namespace
