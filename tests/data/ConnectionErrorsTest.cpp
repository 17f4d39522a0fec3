#include "data/DataServer.h"
#include "clib/Exceptions.h"
#include "support/TestDb.h"
#include "support/TestSupport.h"
#include "data/RemoteDataSet.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The message of the error that opening a server with `params` raises.
QString openError(const SDCOMConnection::Params& params)
{
    try {
        TDataServer server(params);
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    ADD_FAILURE() << "the server opened: " << params.Server.toStdString();
    return QString();
}

// A local TCP port where no service listens (tcpmux, never run nowadays).
int deadPort()
{
    return 1;
}

TEST(ConnectionErrors, MissingSqliteFileIsReportedAndNotCreated)
{
    const QString path = TempPath(QStringLiteral("no-existe.sqlite"));
    const QString m = openError({QStringLiteral("SQLITE"), path, {}, {}});
    EXPECT_TRUE(m.startsWith(QStringLiteral("No existe el archivo de base de datos SQLite"))) << m.toStdString();
    EXPECT_TRUE(m.contains(path));
    EXPECT_FALSE(QFile::exists(path)) << "opening must never create a database";
}

TEST(ConnectionErrors, FileThatIsNoDatabaseIsReportedAtOpen)
{
    const QString path = TempPath(QStringLiteral("texto.sqlite"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 200; ++i) f.write("Esto es un archivo de texto, no una base de datos.\n");
    }
    const QString m = openError({QStringLiteral("SQLITE"), path, {}, {}});
    EXPECT_TRUE(m.contains(QStringLiteral("no es una base de datos SQLite válida"))) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("not a database"))) << "carries SQLite's own text: " << m.toStdString();
}

TEST(ConnectionErrors, UnknownProtocolIsRefused)
{
    const QString m = openError({QStringLiteral("ORA"), QStringLiteral("x"), {}, {}});
    EXPECT_EQ(m, QStringLiteral("Protocolo de base de datos no admitido: «ORA»"));
}

TEST(ConnectionErrors, PostgresqlServerThatIsDownGivesTheDriverTextAndNeverThePassword)
{
    const QString secret = QStringLiteral("Contraseña-Secreta-913");
    const int port = deadPort();
    struct Case {
        const char* why;
        QString server;
        QString password;
    };
    const Case cases[] = {
        {"nothing listens on the TCP port", QStringLiteral("host=127.0.0.1 port=%1 dbname=zafrel user=zafrel").arg(port),
         secret},
        {"no socket in the folder",
         QStringLiteral("host=%1 port=5999 dbname=zafrel user=zafrel").arg(TempPath(QStringLiteral("sin-socket"))),
         secret},
        {"a password written into the connection string",
         QStringLiteral("host=127.0.0.1 port=%1 dbname=zafrel user=zafrel password='%2'").arg(port).arg(secret),
         QString()},
    };
    for (const Case& c : cases) {
        const QString m = openError({QStringLiteral("PG"), c.server, QStringLiteral("zafrel"), c.password});
        EXPECT_TRUE(m.startsWith(QStringLiteral("No se pudo conectar con el servidor PostgreSQL"))) << c.why << ": "
                                                                                                  << m.toStdString();
        EXPECT_GT(m.size(), 60) << c.why << ": the driver's own text follows: " << m.toStdString();
        EXPECT_FALSE(m.contains(secret)) << c.why << ": " << m.toStdString();
    }
}

TEST(ConnectionErrors, MalformedConnectionStringIsReportedBeforeAnyAttempt)
{
    const char* const bad[] = {"host=/tmp port=abc", "host='/tmp/sin cerrar", "solo-una-palabra"};
    for (const char* conninfo : bad) {
        const QString m = openError({QStringLiteral("PG"), QString::fromLatin1(conninfo), {}, QStringLiteral("x")});
        EXPECT_TRUE(m.startsWith(QStringLiteral("Cadena de conexión PostgreSQL no válida: "))) << conninfo << ": "
                                                                                               << m.toStdString();
    }
}

TEST(ConnectionErrors, WrongPasswordOrDatabaseOnARealServerNeverShowsThePassword)
{
    ZAFREL_REQUIRE_PG();
    SDCOMConnection::Params wrongPassword = TestDb::PgAdminParams();
    wrongPassword.Password = QStringLiteral("incorrecta-%1").arg(wrongPassword.Password);
    SDCOMConnection::Params wrongDb = TestDb::PgAdminParams();
    wrongDb.Server += QStringLiteral(" dbname=no_existe_zafrel");
    for (const SDCOMConnection::Params& p : {wrongPassword, wrongDb}) {
        const QString m = openError(p);
        EXPECT_TRUE(m.startsWith(QStringLiteral("No se pudo conectar con el servidor PostgreSQL"))) << m.toStdString();
        EXPECT_FALSE(m.contains(p.Password)) << m.toStdString();
    }
}

TEST(ConnectionErrors, DatasetOnAConnectionThatCannotOpenRaisesAndStaysUsable)
{
    SDCOMConnection conn;
    conn.SetParams({QStringLiteral("SQLITE"), TempPath(QStringLiteral("tampoco.sqlite")), {}, {}});
    SClientDataSet ds;
    ds.ProviderName = QStringLiteral("DtsPGnEmpre");
    ds.RemoteServer = &conn;
    EXPECT_THROW(ds.Open(), EDatabaseError);
    EXPECT_FALSE(conn.Connected());
    EXPECT_FALSE(ds.Active());
    EXPECT_THROW(ds.Open(), EDatabaseError) << "a second attempt fails the same way";
}

} // namespace
