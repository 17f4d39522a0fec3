// Dates and times of day are calendar values: in a time zone whose clocks
// jump or repeat an hour on the session's day, the road sends the statement
// values and prints the sheet it does in UTC, byte for byte. Taken through
// local time, the midnight of a day whose clocks jump at midnight does not
// exist, and the header lookup then found no session (an empty sheet with
// exit 0) or the date was refused.
#include "support/FaultSupport.h"
#include "support/TestDb.h"
#include "support/TestSupport.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

struct Switch {
    const char* zone;
    const char* what;  // what the clocks do that day
    int year, month, day;
    const char* from;  // the session's slot that day
    const char* to;
};

// Session 41 of the demo (plan 2-1) moved to each day.
const Switch kSwitches[] = {
    {"America/Santiago", "jump from 00:00 to 01:00", 2026, 9, 6, "10:00", "12:00"},
    {"America/Havana", "jump from 00:00 to 01:00", 2026, 3, 8, "00:30", "02:00"},
    {"America/Havana", "run from 00:00 to 01:00 twice", 2026, 11, 1, "00:30", "02:00"},
    {"Atlantic/Azores", "jump from 00:00 to 01:00", 2026, 3, 29, "00:00", "01:30"},
    {"Europe/Madrid", "jump from 02:00 to 03:00", 2027, 3, 28, "02:30", "04:00"},
};

class ClockSwitches : public DriverTest {
protected:
    TestDb::Content Content() const override { return TestDb::Content::Demo; }

    void moveSessionTo(const Switch& s)
    {
        const QString day =
            QStringLiteral("%1-%2-%3").arg(s.year).arg(s.month, 2, 10, QChar(u'0')).arg(s.day, 2, 10, QChar(u'0'));
        auto at = [&](const char* time) { return QStringLiteral("'%1 %2:00'").arg(day, QLatin1String(time)); };
        const QString where = QStringLiteral(" WHERE COD_EMPR = 1 AND RMT_PARA = 2 AND RMT_PLCU = 1 AND COD_SESI = 41");
        ASSERT_TRUE(db().Exec(QStringLiteral("UPDATE FD_DPLSE SET FEC_INIC = %1, FEC_FINA = %1, HOR_INIC = %2, "
                                             "HOR_FINA = %3")
                                  .arg(at("00:00"), at(s.from), at(s.to))
                              + where));
        ASSERT_TRUE(db().Exec(
            QStringLiteral("UPDATE FD_MHORA SET ANO_CALE = %1, MES_CALE = %2").arg(s.year).arg(s.month) + where));
        ASSERT_TRUE(db().Exec(QStringLiteral("DELETE FROM FD_DHORA") + where));
        ASSERT_TRUE(db().Exec(QStringLiteral("INSERT INTO FD_DHORA (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, ANO_CALE, "
                                             "MES_CALE, DIA_CALE, HOR_INIC, HOR_FINA) VALUES (1, 2, 1, 41, %1, %2, %3, "
                                             "%4, %5)")
                                  .arg(s.year)
                                  .arg(s.month)
                                  .arg(s.day)
                                  .arg(at(s.from), at(s.to))));
    }

    struct Road {
        QByteArray statements;
        QString sheet;
    };

    // The single sheet of session 41, or the day's sheets with --todas, in
    // time zone `zone`.
    Road walk(const Switch& s, const char* zone, bool wholeDay)
    {
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString pdf = TempPath(name + QStringLiteral(".pdf"));
        const QString trace = TempPath(name + QStringLiteral(".txt"));
        const bool pg = protocol() == QLatin1String("PG");
        QStringList args{
            QStringLiteral("report"),
            pg ? QStringLiteral("--pg") : QStringLiteral("--db"),
            db().Params().Server,
            QStringLiteral("--empresa"),
            QStringLiteral("1"),
            QStringLiteral("--fecha"),
            QStringLiteral("%1/%2/%3").arg(s.day, 2, 10, QChar(u'0')).arg(s.month, 2, 10, QChar(u'0')).arg(s.year),
            QStringLiteral("--pdf"),
            pdf};
        if (wholeDay) args << QStringLiteral("--todas");
        else
            args << QStringLiteral("--parametro") << QStringLiteral("2") << QStringLiteral("--secuencial")
                 << QStringLiteral("1") << QStringLiteral("--sesion") << QStringLiteral("41");
        const ProcessOutcome r =
            Zhost(args,
                  {QStringLiteral("TZ=") + QLatin1String(zone), QStringLiteral("ZHOST_TRACE_STATEMENTS=") + trace,
                   QStringLiteral("PGPASSWORD=") + db().Params().Password});
        EXPECT_EQ(r.exitCode, 0) << zone << ": " << r.err.toStdString();
        return {ReadFile(trace), PdfText(pdf)};
    }
};

TEST_P(ClockSwitches, TheRoadSendsAndPrintsWhatItDoesInUtc)
{
    for (const Switch& s : kSwitches) {
        SCOPED_TRACE(std::string(s.zone) + ", clocks " + s.what);
        moveSessionTo(s);
        for (const bool wholeDay : {false, true}) {
            SCOPED_TRACE(wholeDay ? "--todas" : "one sheet");
            const Road utc = walk(s, "UTC", wholeDay);
            // The sheet in UTC is the session's, so an equal one elsewhere is too.
            ASSERT_TRUE(
                utc.sheet.contains(QStringLiteral("De %1 Hasta %2").arg(QLatin1String(s.from), QLatin1String(s.to))))
                << utc.sheet.toStdString();
            ASSERT_TRUE(utc.sheet.contains(QStringLiteral("Acuña Acuña Fabio"))) << utc.sheet.toStdString();
            const Road local = walk(s, s.zone, wholeDay);
            EXPECT_EQ(local.statements, utc.statements);
            EXPECT_EQ(local.sheet, utc.sheet);
        }
    }
}

ZAFREL_INSTANTIATE_DRIVERS(ClockSwitches);

}  // namespace
