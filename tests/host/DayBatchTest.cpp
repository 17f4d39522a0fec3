// Every session of a day through zhost report --todas, on the demo data: on
// 9 December 2026 company 1 has three sessions with a timetable.
#include "support/FaultSupport.h"
#include "support/TestDb.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QString kDay = QStringLiteral("09/12/2026");
const QString kObservations = QStringLiteral("Traer carné.");

struct DaySession {
    const char* parametro;
    const char* secuencial;
    const char* sesion;
    const char* from;  // the slot the form chooses, which the single sheet prints
    const char* to;
    const char* file;  // its name with --carpeta
};

// In the order of the course lookup. Session 32 has two slots that day; the
// form lists its timetable's last row first, 10:00 to 12:00, and chooses it.
const DaySession kSessions[] = {
    {"1", "2", "21", "14:00", "18:00", "curso-102_plan-1-2_sesion-21.pdf"},
    {"1", "3", "32", "10:00", "12:00", "curso-103_plan-1-3_sesion-32.pdf"},
    {"2", "1", "41", "13:00", "17:00", "curso-104_plan-2-1_sesion-41.pdf"},
};

QStringList dayBatch(const QString& db, const QString& option, const QString& target, const QString& date = kDay)
{
    return {QStringLiteral("report"),
            QStringLiteral("--db"),
            db,
            QStringLiteral("--empresa"),
            QStringLiteral("1"),
            QStringLiteral("--fecha"),
            date,
            QStringLiteral("--todas"),
            QStringLiteral("--observaciones"),
            kObservations,
            option,
            target};
}

QStringList singleWalk(const QString& db, const DaySession& s, const QString& pdf)
{
    return {QStringLiteral("report"),
            QStringLiteral("--db"),
            db,
            QStringLiteral("--empresa"),
            QStringLiteral("1"),
            QStringLiteral("--fecha"),
            kDay,
            QStringLiteral("--parametro"),
            QString::fromLatin1(s.parametro),
            QStringLiteral("--secuencial"),
            QString::fromLatin1(s.secuencial),
            QStringLiteral("--sesion"),
            QString::fromLatin1(s.sesion),
            QStringLiteral("--observaciones"),
            kObservations,
            QStringLiteral("--pdf"),
            pdf};
}

// pdftotext ends every page with a form feed.
QStringList pagesOf(const QString& pdf)
{
    QStringList pages = PdfText(pdf).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(DayBatch, EverySheetOfTheDayIsTheOneItsOwnWalkWrites)
{
    const QString db = DemoCopy();
    auto traced = [](const QString& name) {
        return QStringList{QStringLiteral("ZHOST_TRACE_STATEMENTS=") + TempPath(name)};
    };
    QList<QStringList> singles;
    QByteArray singleStatements;
    for (const DaySession& s : kSessions) {
        const QString pdf = TempPath(QStringLiteral("sola-%1.pdf").arg(QLatin1String(s.sesion)));
        const QString trace = QStringLiteral("sola-%1.txt").arg(QLatin1String(s.sesion));
        const ProcessOutcome r = Zhost(singleWalk(db, s, pdf), traced(trace));
        singleStatements += ReadFile(TempPath(trace));
        ASSERT_EQ(r.exitCode, 0) << s.sesion << ": " << r.err.toStdString();
        singles << pagesOf(pdf);
        ASSERT_FALSE(singles.last().isEmpty());
        EXPECT_TRUE(singles.last().first().contains(QStringLiteral("De %1 Hasta %2").arg(s.from, s.to))) << s.sesion;
    }
    EXPECT_GT(singles[0].size(), 1) << "the large session takes several pages";

    // One PDF: the sheets one after the other, each from a page of its own.
    const QString day = TempPath(QStringLiteral("dia.pdf"));
    const ProcessOutcome one = Zhost(dayBatch(db, QStringLiteral("--pdf"), day), traced(QStringLiteral("dia.txt")));
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    // The same statements as the three walks, after the one that finds the
    // day's timetables.
    const QByteArray dayStatements = ReadFile(TempPath(QStringLiteral("dia.txt")));
    const qsizetype firstLine = dayStatements.indexOf('\n') + 1;
    EXPECT_TRUE(dayStatements.left(firstLine).contains("FROM FD_DHORA")) << dayStatements.left(firstLine).toStdString();
    EXPECT_EQ(dayStatements.mid(firstLine), singleStatements);
    QStringList expected;
    for (const QStringList& pages : singles) expected += pages;
    EXPECT_EQ(pagesOf(day), expected);
    qsizetype last = -1;
    for (int i = 0; i < 3; ++i) {
        const qsizetype at = one.err.indexOf(QStringLiteral("Sesión %1 de 3: ").arg(i + 1));
        EXPECT_GT(at, last) << "progress of session " << i + 1 << " in order: " << one.err.toStdString();
        last = at;
    }
    EXPECT_TRUE(
        one.err.contains(QStringLiteral("Sesión 2 de 3: 103 LIDERAZGO Y COMUNICACIÓN ASERTIVA, plan 1-3, sesión 32")))
        << one.err.toStdString();

    // A folder that does not exist yet: one PDF per session.
    const QString folder = TempPath(QStringLiteral("hojas"));
    const ProcessOutcome many = Zhost(dayBatch(db, QStringLiteral("--carpeta"), folder));
    ASSERT_EQ(many.exitCode, 0) << many.err.toStdString();
    QStringList names;
    for (const DaySession& s : kSessions) names << QString::fromLatin1(s.file);
    ASSERT_EQ(entries(folder), names);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pagesOf(QDir(folder).filePath(names[i])), singles[i]) << names[i].toStdString();
}

TEST(DayBatch, GivenHoursServeTheSessionsWhoseTimetableHoldsThem)
{
    const QString pdf = TempPath(QStringLiteral("dia.pdf"));
    QStringList args = dayBatch(DemoCopy(), QStringLiteral("--pdf"), pdf);
    args << QStringLiteral("--hora-inicial") << QStringLiteral("07:30") << QStringLiteral("--hora-final")
         << QStringLiteral("09:30");
    const ProcessOutcome r = Zhost(args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The hours of each sheet, as its pages show them.
    QStringList shown;
    static const QRegularExpression kHours(QStringLiteral("De (\\d\\d:\\d\\d) Hasta (\\d\\d:\\d\\d)"));
    for (const QRegularExpressionMatch& m : kHours.globalMatch(PdfText(pdf))) {
        const QString slot = m.captured(1) + u'-' + m.captured(2);
        if (shown.isEmpty() || shown.last() != slot) shown << slot;
    }
    EXPECT_EQ(
        shown,
        (QStringList{QStringLiteral("14:00-18:00"), QStringLiteral("07:30-09:30"), QStringLiteral("13:00-17:00")}));
}

// A timetable row on a day outside its session's date range: the session
// header would find no session, so its sheet would be a page header alone.
// Session 11 runs from 14 to 18 December 2026, session 12 from 19 to 21
// January 2027.
TEST(DayBatch, ASessionWhoseDatesDoNotHoldTheDayIsLeftOut)
{
    const QString db = DemoCopy({QStringLiteral("INSERT INTO FD_DHORA VALUES (1, 1, 1, 11, 2026, 12, 9, "
                                                "'2026-12-09 08:00:00', '2026-12-09 10:00:00')"),
                                 QStringLiteral("INSERT INTO FD_DHORA VALUES (1, 1, 1, 12, 2026, 12, 13, "
                                                "'2026-12-13 08:00:00', '2026-12-13 10:00:00')")});
    const QString left = QStringLiteral("Se omite la sesión %1 del plan 1-1: tiene horario el %2, pero esa fecha no "
                                        "está entre su fecha inicial y su fecha final.");

    // Beside the day's three sessions: the same three sheets.
    const QString day = TempPath(QStringLiteral("dia-sin-la-11.pdf"));
    ProcessOutcome r = Zhost(dayBatch(db, QStringLiteral("--pdf"), day));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.count(left.arg(QStringLiteral("11"), kDay)), 1) << r.err.toStdString();
    EXPECT_LT(r.err.indexOf(left.arg(QStringLiteral("11"), kDay)), r.err.indexOf(QStringLiteral("Sesión 1 de 3")))
        << "in the list's order, before the first sheet";
    const QString normal = TempPath(QStringLiteral("dia-normal.pdf"));
    ASSERT_EQ(Zhost(dayBatch(DemoCopy(), QStringLiteral("--pdf"), normal)).exitCode, 0);
    EXPECT_EQ(pagesOf(day), pagesOf(normal));
    // The listing leaves out the same session, with the same line.
    r = Zhost({QStringLiteral("sesiones"), QStringLiteral("--db"), db, QStringLiteral("--empresa"), QStringLiteral("1"),
               QStringLiteral("--fecha"), kDay});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(u'\n'), 1 + qsizetype(std::size(kSessions))) << r.out.toStdString();
    EXPECT_EQ(r.err.count(left.arg(QStringLiteral("11"), kDay)), 1) << r.err.toStdString();

    // Alone on its day: no sheet at all.
    const QString folder = TempPath(QStringLiteral("hojas-del-13"));
    r = Zhost(dayBatch(db, QStringLiteral("--carpeta"), folder, QStringLiteral("13/12/2026")));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(left.arg(QStringLiteral("12"), QStringLiteral("13/12/2026")))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("No existen sesiones para la fecha seleccionada")))
        << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(DayBatch, TheLastLineCountsTheSheetsWritten)
{
    const QString db = DemoCopy();
    const QString pdf = TempPath(QStringLiteral("cuenta.pdf"));
    const QString folder = TempPath(QStringLiteral("cuenta"));
    const struct {
        QString date, option, target, line;
    } cases[] = {
        {kDay, QStringLiteral("--pdf"), pdf, QStringLiteral("3 hojas escritas en «%1».").arg(pdf)},
        {QStringLiteral("16/12/2026"), QStringLiteral("--pdf"), pdf,
         QStringLiteral("1 hoja escrita en «%1».").arg(pdf)},
        {QStringLiteral("16/12/2026"), QStringLiteral("--carpeta"), folder,
         QStringLiteral("1 hoja escrita en la carpeta «%1».").arg(folder)},
    };
    for (const auto& c : cases) {
        const ProcessOutcome r = Zhost(dayBatch(db, c.option, c.target, c.date));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.trimmed().endsWith(u'\n' + c.line)) << r.err.toStdString();
    }
}

// A course name holding terminal controls (clear the screen, retitle the
// window, ring, return to the line's start) reaches the progress line shown,
// not obeyed.
TEST(DayBatch, TerminalControlsOfACourseNameAreShownEscaped)
{
    const QString db = DemoCopy({QStringLiteral("UPDATE FD_CURSO SET NOM_CURS = char(27) || '[2J' || char(27) || "
                                                "']0;otro' || char(7) || 'LIDERAZGO' || char(13) || 'X' WHERE "
                                                "COD_CURS = '103'")});
    const ProcessOutcome r = Zhost(dayBatch(db, QStringLiteral("--pdf"), TempPath(QStringLiteral("controles.pdf"))));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Sesión 2 de 3: 103 \\e[2J\\e]0;otro\\x07LIDERAZGO\\rX, plan 1-3")))
        << r.err.toStdString();
    for (const QChar c : r.err) EXPECT_TRUE(c >= u' ' || c == u'\n') << "control character " << int(c.unicode());
    // The day's sessions listed on standard output, the same.
    const ProcessOutcome list =
        Zhost({QStringLiteral("sesiones"), QStringLiteral("--db"), db, QStringLiteral("--empresa"), QStringLiteral("1"),
               QStringLiteral("--fecha"), kDay});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("103 \\e[2J\\e]0;otro\\x07LIDERAZGO\\rX"))) << list.out.toStdString();
    for (const QChar c : list.out) EXPECT_TRUE(c >= u' ' || c == u'\n') << "control character " << int(c.unicode());
}

TEST(DayBatch, ADateWithoutSessionsSaysSoAndWritesNothing)
{
    const QString db = DemoCopy();
    const QString pdf = TempPath(QStringLiteral("vacio.pdf"));
    const QString folder = TempPath(QStringLiteral("vacia"));
    const struct {
        const char* why;
        QStringList args;
    } cases[] = {
        {"a day with no timetable, one file", dayBatch(db, QStringLiteral("--pdf"), pdf, QStringLiteral("15/12/2026"))},
        {"a day with no timetable, a folder",
         dayBatch(db, QStringLiteral("--carpeta"), folder, QStringLiteral("15/12/2026"))},
        {"a company without sessions that day",
         [&] {
             QStringList a = dayBatch(db, QStringLiteral("--pdf"), pdf);
             a[a.indexOf(QStringLiteral("--empresa")) + 1] = QStringLiteral("2");
             return a;
         }()},
    };
    for (const auto& c : cases) {
        const ProcessOutcome r = Zhost(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.why;
        EXPECT_TRUE(r.err.contains(QStringLiteral("No existen sesiones para la fecha seleccionada")))
            << c.why << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("Sesión 1 de"))) << c.why;
    }
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the folder made for the batch goes again";
}

// The second session's attendees cannot be read: the batch stops there with
// the data server's message, and nothing of the first sheet is left.
TEST(DayBatch, AFailingSessionStopsTheBatchAndLeavesNoFile)
{
    const QString db = DemoCopy({QStringLiteral("UPDATE FD_DPLIN SET RMT_NIVE = 'abc' WHERE COD_SESI = 32")});
    const QByteArray previous("hojas de ayer");

    const QString dir = TempPath(QStringLiteral("salida"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString pdf = QDir(dir).filePath(QStringLiteral("dia.pdf"));
    WriteFile(pdf, previous);

    const QString kept = TempPath(QStringLiteral("carpeta-con-hojas"));
    ASSERT_TRUE(QDir().mkpath(kept));
    WriteFile(QDir(kept).filePath(QString::fromLatin1(kSessions[0].file)), previous);

    // A session whose file may not be replaced fails the same way.
    const QString blocked = TempPath(QStringLiteral("carpeta-bloqueada"));
    ASSERT_TRUE(QDir().mkpath(QDir(blocked).filePath(QString::fromLatin1(kSessions[1].file))));
    const QString linked = TempPath(QStringLiteral("carpeta-con-enlace"));
    ASSERT_TRUE(QDir().mkpath(linked));
    const QString elsewhere = TempPath(QStringLiteral("otra.pdf"));
    WriteFile(elsewhere, previous);
    ASSERT_TRUE(QFile::link(elsewhere, QDir(linked).filePath(QString::fromLatin1(kSessions[2].file))));

    const QString fresh = TempPath(QStringLiteral("nueva"));
    const QString badRow = QStringLiteral("'abc' no es un valor entero válido");
    const struct {
        const char* why;
        QStringList args;
        QString message;
        int stopsAt;  // the session that fails
        QString folder;
        QStringList left;
    } cases[] = {
        {"one file", dayBatch(db, QStringLiteral("--pdf"), pdf), badRow, 2, dir, {QStringLiteral("dia.pdf")}},
        {"a new folder", dayBatch(db, QStringLiteral("--carpeta"), fresh), badRow, 2, fresh, {}},
        {"a folder with an earlier sheet",
         dayBatch(db, QStringLiteral("--carpeta"), kept),
         badRow,
         2,
         kept,
         {QString::fromLatin1(kSessions[0].file)}},
        {"a folder where a session's file is a folder",
         dayBatch(DemoCopy(), QStringLiteral("--carpeta"), blocked),
         QStringLiteral("es una carpeta"),
         2,
         blocked,
         {QString::fromLatin1(kSessions[1].file)}},
        {"a folder where a session's file is a link",
         dayBatch(DemoCopy(), QStringLiteral("--carpeta"), linked),
         QStringLiteral("es un enlace simbólico"),
         3,
         linked,
         {QString::fromLatin1(kSessions[2].file)}},
    };
    for (const auto& c : cases) {
        const ProcessOutcome r = Zhost(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.why << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << c.why << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Sesión %1 de 3").arg(c.stopsAt))) << c.why;
        EXPECT_FALSE(r.err.contains(QStringLiteral("Sesión %1 de 3").arg(c.stopsAt + 1))) << c.why;
        EXPECT_EQ(entries(c.folder), c.left) << c.why;
    }
    EXPECT_FALSE(QFileInfo::exists(fresh)) << "the folder made for the batch goes again";
    EXPECT_EQ(ReadFile(pdf), previous);
    EXPECT_EQ(ReadFile(QDir(kept).filePath(QString::fromLatin1(kSessions[0].file))), previous);
    EXPECT_EQ(ReadFile(elsewhere), previous);
    EXPECT_TRUE(QFileInfo(QDir(linked).filePath(QString::fromLatin1(kSessions[2].file))).isSymLink());
}

// zhost sesiones lists the sessions --todas writes, in its order, each with
// its time slots as the form lists them: the first is the one it chooses.
TEST(DayBatch, TheListingNamesTheSessionsTheDayWritesAndTheirSlots)
{
    const QString db = DemoCopy();
    const ProcessOutcome r = Zhost({QStringLiteral("sesiones"), QStringLiteral("--db"), db, QStringLiteral("--empresa"),
                                    QStringLiteral("1"), QStringLiteral("--fecha"), kDay});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + qsizetype(std::size(kSessions))) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("PARÁMETRO  SECUENCIAL  SESIÓN  HORARIO"))) << r.out.toStdString();
    static const QRegularExpression kColumns(QStringLiteral("\\s{2,}"));
    for (qsizetype k = 0; k < qsizetype(std::size(kSessions)); ++k) {
        const DaySession& s = kSessions[k];
        const QStringList columns = lines[k + 1].split(kColumns);
        ASSERT_EQ(columns.size(), 5) << lines[k + 1].toStdString();
        EXPECT_EQ(columns.mid(0, 3),
                  (QStringList{QString::fromLatin1(s.parametro), QString::fromLatin1(s.secuencial),
                               QString::fromLatin1(s.sesion)}));
        EXPECT_TRUE(columns[3].startsWith(QStringLiteral("%1 a %2").arg(QLatin1String(s.from), QLatin1String(s.to))))
            << columns[3].toStdString();
    }
    EXPECT_EQ(lines[2].split(kColumns)[3], QStringLiteral("10:00 a 12:00, 07:30 a 09:30"))
        << "session 32's two slots, in the form's order";
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("102 EXCEL AVANZADO PARA ANÁLISIS DE DATOS")));

    const ProcessOutcome none =
        Zhost({QStringLiteral("sesiones"), QStringLiteral("--db"), db, QStringLiteral("--empresa"), QStringLiteral("1"),
               QStringLiteral("--fecha"), QStringLiteral("15/12/2026")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err.trimmed(), QStringLiteral("No existen sesiones para la fecha seleccionada"));
    EXPECT_TRUE(none.out.isEmpty());
}

TEST(DayBatch, OnPostgresqlTheDayGivesTheSameSheets)
{
    if (!TestDb::PgAvailable()) GTEST_SKIP() << "ZAFREL_TEST_PG no está definida";
    TestDb pg(QStringLiteral("PG"), TestDb::Content::Demo);
    const QString fromSqlite = TempPath(QStringLiteral("dia-sqlite.pdf"));
    const QString fromPg = TempPath(QStringLiteral("dia-pg.pdf"));
    ASSERT_EQ(Zhost(dayBatch(DemoCopy(), QStringLiteral("--pdf"), fromSqlite)).exitCode, 0);
    QStringList args = dayBatch(pg.Params().Server, QStringLiteral("--pdf"), fromPg);
    args[args.indexOf(QStringLiteral("--db"))] = QStringLiteral("--pg");
    const ProcessOutcome r = Zhost(args, {QStringLiteral("PGPASSWORD=") + pg.Params().Password});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Sesión 3 de 3"))) << r.err.toStdString();
    EXPECT_EQ(pagesOf(fromPg), pagesOf(fromSqlite));
}
