#include "clib/Exceptions.h"
#include "dataset/RemoteDataSet.h"
#include "server/DataServer.h"
#include "server/pg/ConnInfo.h"
#include "support/TestDb.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QUrl>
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
int deadPort() { return 1; }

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
    EXPECT_EQ(m, QStringLiteral("El archivo «%1» no es una base de datos SQLite válida").arg(path))
        << "the cause in Spanish, without SQLite's English text";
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
        {"nothing listens on the TCP port",
         QStringLiteral("host=127.0.0.1 port=%1 dbname=zafrel user=zafrel").arg(port), secret},
        {"no socket in the folder",
         QStringLiteral("host=%1 port=5999 dbname=zafrel user=zafrel").arg(TempPath(QStringLiteral("sin-socket"))),
         secret},
        {"a password written into the connection string",
         QStringLiteral("host=127.0.0.1 port=%1 dbname=zafrel user=zafrel password='%2'").arg(port).arg(secret),
         QString()},
    };
    for (const Case& c : cases) {
        const QString m = openError({QStringLiteral("PG"), c.server, QStringLiteral("zafrel"), c.password});
        EXPECT_TRUE(m.startsWith(QStringLiteral("No se pudo conectar con el servidor PostgreSQL")))
            << c.why << ": " << m.toStdString();
        EXPECT_GT(m.size(), 60) << c.why << ": the driver's own text follows: " << m.toStdString();
        EXPECT_FALSE(m.contains(secret)) << c.why << ": " << m.toStdString();
    }
}

// What libpq's own parser refuses is refused before any attempt, and the
// message repeats no piece of the string: where the parser stopped there may
// be a password.
TEST(ConnectionErrors, MalformedConnectionStringIsReportedBeforeAnyAttempt)
{
    const char* const bad[] = {
        "host='/tmp/sin cerrar password=Secreto-77",
        "solo-una-palabra password=Secreto-77",
        "host=/tmp Secreto-77",
        "postgresql://zafrel:Secreto-77@[::1/zafrel",
        "postgresql://zafrel:Secreto-77@localhost/zafrel?opcion=Secreto-77",
        "host=/tmp opcion_inventada=Secreto-77",
    };
    for (const char* conninfo : bad) {
        const QString m = openError({QStringLiteral("PG"), QString::fromLatin1(conninfo), {}, QStringLiteral("x")});
        EXPECT_TRUE(m.startsWith(QStringLiteral("Cadena de conexión PostgreSQL no válida: ")))
            << conninfo << ": " << m.toStdString();
        EXPECT_FALSE(m.contains(QStringLiteral("Secreto"))) << conninfo << ": " << m.toStdString();
    }
}

// Every form libpq takes reaches the server: keyword=value pairs and URIs,
// a password inside the string included (it is taken out and sent apart).
TEST(ConnectionErrors, EveryFormOfLibpqConnectionStringsConnects)
{
    ZAFREL_REQUIRE_PG();
    const SDCOMConnection::Params admin = TestDb::PgAdminParams();
    TConnInfo info = ParseConnInfo(admin.Server);
    const QString host = info.Value(QStringLiteral("host")), port = info.Value(QStringLiteral("port"));
    const QString user = info.Value(QStringLiteral("user")), dbname = info.Value(QStringLiteral("dbname"));
    const QString encodedHost = QString::fromLatin1(QUrl::toPercentEncoding(host));
    struct Case {
        const char* why;
        QString server;
        QString password;
    };
    const Case cases[] = {
        {"keyword=value pairs", admin.Server, admin.Password},
        {"a URI with the socket folder percent-encoded",
         QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, encodedHost, port, dbname), admin.Password},
        {"a URI with the host as a query parameter",
         QStringLiteral("postgres:///%1?host=%2&port=%3&user=%4&application_name=zafrel%20prueba")
             .arg(dbname, encodedHost, port, user),
         admin.Password},
        {"a URI that carries the password",
         QStringLiteral("postgresql://%1:%2@%3:%4/%5")
             .arg(user, QString::fromLatin1(QUrl::toPercentEncoding(admin.Password)), encodedHost, port, dbname),
         QString()},
    };
    for (const Case& c : cases) {
        try {
            TDataServer server({QStringLiteral("PG"), c.server, QString(), c.password});
            const TResultSet r = server.Execute(QStringLiteral("DtsPAuxiliar"), QStringLiteral("SELECT 1 AS UNO"), {});
            ASSERT_EQ(r.RowCount(), 1) << c.why;
            EXPECT_EQ(r.Value(0, 0).toInt(), 1) << c.why;
        } catch (const EDatabaseError& e) {
            ADD_FAILURE() << c.why << ": " << e.Message().toStdString();
        }
    }
}

// The password is sent apart from the connection string and no message is
// built by looking for it, so a password that equals a word of the message
// leaves the message whole.
TEST(ConnectionErrors, APasswordThatEqualsAWordOfTheMessageLeavesItWhole)
{
    ZAFREL_REQUIRE_PG();
    const SDCOMConnection::Params admin = TestDb::PgAdminParams();
    const TConnInfo info = ParseConnInfo(admin.Server);
    const QString user = info.Value(QStringLiteral("user"));
    const QString segment = info.Value(QStringLiteral("host")).section(u'/', -1);
    struct Case {
        const char* why;
        QString password;
    };
    const Case cases[] = {
        {"the user name", user},
        {"the database name", info.Value(QStringLiteral("dbname"))},
        {"a segment of the socket folder", segment},
        {"a single letter", QStringLiteral("c")},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.password.isEmpty()) << c.why;
        ASSERT_NE(c.password, admin.Password) << c.why;
        const QString m = openError({QStringLiteral("PG"), admin.Server, QString(), c.password});
        EXPECT_TRUE(
            m.startsWith(QStringLiteral("No se pudo conectar con el servidor PostgreSQL (%1): ").arg(info.Shown())))
            << c.why << ": " << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("password authentication failed for user \"%1\"").arg(user)))
            << c.why << ": " << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("connection"))) << c.why << ": " << m.toStdString();
        EXPECT_FALSE(m.contains(QStringLiteral("****"))) << c.why << ": " << m.toStdString();
    }

    // And such a password, when it is the right one, opens the connection.
    {
        TDataServer server(admin);
        server.Execute(QStringLiteral("DtsPAuxiliar"),
                       QStringLiteral("CREATE ROLE zafrel_eco LOGIN PASSWORD 'zafrel_eco'"), {});
    }
    const QString eco = QStringLiteral("host=%1 port=%2 dbname=%3 user=zafrel_eco")
                            .arg(info.Value(QStringLiteral("host")), info.Value(QStringLiteral("port")),
                                 info.Value(QStringLiteral("dbname")));
    try {
        TDataServer server({QStringLiteral("PG"), eco, QString(), QStringLiteral("zafrel_eco")});
        EXPECT_EQ(server.Execute(QStringLiteral("DtsPAuxiliar"), QStringLiteral("SELECT 1 AS UNO"), {}).RowCount(), 1);
    } catch (const EDatabaseError& e) {
        ADD_FAILURE() << e.Message().toStdString();
    }
    TDataServer server(admin);
    server.Execute(QStringLiteral("DtsPAuxiliar"), QStringLiteral("DROP ROLE zafrel_eco"), {});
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

}  // namespace
