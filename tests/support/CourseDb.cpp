#include "support/CourseDb.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

const QString CourseDb::kCourseQuery =
    QStringLiteral(" SELECT PL.RMT_PARA, PL.RMT_PLCU, DP.COD_SESI, PL.COD_CURS, CR.NOM_CURS  FROM FD_PLCUR PL, "
                   "FD_CURSO CR, FD_DPLSE DP "
                   " WHERE (PL.COD_EMPR = CR.COD_EMPR) AND  (PL.COD_CURS = CR.COD_CURS) AND  (PL.COD_EMPR = 1) AND "
                   " (DP.COD_EMPR = PL.COD_EMPR) AND  (DP.RMT_PARA = PL.RMT_PARA) AND  (DP.RMT_PLCU = PL.RMT_PLCU) ");

namespace {
const char* const kRows[] = {
    "INSERT INTO FD_CURSO VALUES (1, 'C01', 'Ábaco básico')",
    "INSERT INTO FD_CURSO VALUES (1, 'C02', 'abogacía laboral')",
    "INSERT INTO FD_CURSO VALUES (1, 'C03', 'Liderazgo')",
    "INSERT INTO FD_CURSO VALUES (1, 'C04', 'O''Brien; DROP TABLE FD_CURSO; -- OR 1=1')",
    "INSERT INTO FD_CURSO VALUES (1, 'C05', 'O''Brien y asociados')",
    "INSERT INTO FD_CURSO VALUES (2, 'C01', 'Otra empresa')",
    "INSERT INTO FD_PLCUR VALUES (1, 10, 1, 'C01')",
    "INSERT INTO FD_PLCUR VALUES (1, 10, 2, 'C02')",
    "INSERT INTO FD_PLCUR VALUES (1, 11, 1, 'C03')",
    "INSERT INTO FD_PLCUR VALUES (1, 12, 1, 'C04')",
    "INSERT INTO FD_PLCUR VALUES (1, 12, 2, 'C05')",
    "INSERT INTO FD_PLCUR VALUES (2, 10, 1, 'C01')",
    "INSERT INTO FD_DPLSE (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, FEC_INIC, FEC_FINA) VALUES "
    "(1, 10, 1, 101, '2026-12-01 00:00:00', '2026-12-02 00:00:00')",
    "INSERT INTO FD_DPLSE (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, FEC_INIC, FEC_FINA) VALUES "
    "(1, 10, 2, 102, '2026-12-03 00:00:00', '2026-12-03 00:00:00')",
    "INSERT INTO FD_DPLSE (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, FEC_INIC, FEC_FINA) VALUES "
    "(1, 11, 1, 103, '2026-12-04 00:00:00', '2026-12-04 00:00:00')",
    "INSERT INTO FD_DPLSE (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, FEC_INIC, FEC_FINA) VALUES "
    "(1, 12, 1, 104, '2027-01-05 00:00:00', '2027-01-05 00:00:00')",
    "INSERT INTO FD_DPLSE (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, FEC_INIC, FEC_FINA) VALUES "
    "(1, 12, 2, 105, '2027-01-06 00:00:00', '2027-01-06 00:00:00')",
    "INSERT INTO FD_DPLSE (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, FEC_INIC, FEC_FINA) VALUES "
    "(2, 10, 1, 201, '2026-12-01 00:00:00', '2026-12-01 00:00:00')",
};
}  // namespace

CourseDb::CourseDb()
{
    name_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    path_ = TempPath(name_ + QStringLiteral(".sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path_);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QFile schema(QStringLiteral(ZAFREL_SOURCE_DIR "/db/schema.sql"));
        EXPECT_TRUE(schema.open(QIODevice::ReadOnly));
        QString text;
        for (const QString& line : QString::fromUtf8(schema.readAll()).split(u'\n'))
            if (!line.trimmed().startsWith(QStringLiteral("--"))) text += line + u'\n';
        for (const QString& stmt : text.split(u';'))
            if (!stmt.trimmed().isEmpty()) Exec(stmt);
        for (const char* row : kRows) Exec(QString::fromUtf8(row));
    }
    conn_ = std::make_unique<SDCOMConnection>();
    conn_->SetParams({QStringLiteral("SQLITE"), path_, QString(), QString()});
}

CourseDb::~CourseDb()
{
    conn_.reset();
    QSqlDatabase::removeDatabase(name_);
}

void CourseDb::Exec(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(name_));
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}
