// zhost report on databases that are missing, damaged, locked or out of
// reach, and on rows that break what the sheet expects: every road ends with
// the system's own message and exit 1, or with a whole sheet; never a crash,
// a hang or a broken PDF, and a PDF already at the target path stays whole.
#include "support/FaultSupport.h"
#include "support/TestDb.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QByteArray kPrevious = QByteArrayLiteral("%PDF-1.4 hoja anterior, que debe seguir entera");

// Runs the demo road on `db` into a path that already holds a PDF and checks
// that the road failed with `message` and left that PDF as it was.
void expectFailureKeepingThePdf(const char* why, const QString& db, const QString& message, const QStringList& env = {},
                                bool pg = false)
{
    const QString pdf = TempPath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".pdf"));
    WriteFile(pdf, kPrevious);
    const ProcessOutcome r = Zhost(DemoRoad(db, pdf, pg), env);
    EXPECT_EQ(r.exitCode, 1) << why << ": " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(message)) << why << ": " << r.err.toStdString();
    EXPECT_EQ(ReadFile(pdf), kPrevious) << why;
    EXPECT_TRUE(QDir(QFileInfo(pdf).path()).entryList({QFileInfo(pdf).fileName() + QStringLiteral("*")}).size() == 1)
        << why << ": no temporary file is left beside the PDF";
}

TEST(BatchFaults, DatabaseFilesThatCannotServeEndWithTheirMessage)
{
    const QString random = TempPath(QStringLiteral("aleatorio.sqlite"));
    {
        QByteArray bytes(64 * 1024, '\0');
        quint32 x = 2463534242u;  // xorshift: the same bytes at every run
        for (char& b : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = char(x);
        }
        WriteFile(random, bytes);
    }
    const QString truncated = TempPath(QStringLiteral("cortada.sqlite"));
    WriteFile(truncated, ReadFile(DemoCopy()).left(100000));
    // A sound header and schema, and one table's first page overwritten:
    // opening the file meets no damage, reading the attendees does.
    const QString damaged = TempPath(QStringLiteral("danada.sqlite"));
    {
        QByteArray bytes = ReadFile(DemoCopy());
        const QString name = QUuid::createUuid().toString();
        int root = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            WriteFile(damaged, bytes);
            db.setDatabaseName(damaged);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'FD_DPLIN'"))
                        && q.next());
            root = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(name);
        bytes.replace(qsizetype(root - 1) * 4096, 4096, QByteArray(4096, '\xff'));
        WriteFile(damaged, bytes);
    }
    const QString empty = TempPath(QStringLiteral("vacia.sqlite"));
    WriteFile(empty, QByteArray());
    const QString folder = TempPath(QStringLiteral("carpeta.sqlite"));
    ASSERT_TRUE(QDir().mkpath(folder));

    const struct {
        const char* why;
        QString db, message;
    } cases[] = {
        {"the file is missing", TempPath(QStringLiteral("no-existe.sqlite")),
         QStringLiteral("No existe el archivo de base de datos SQLite")},
        {"a folder stands where the file should be", folder,
         QStringLiteral("no es un archivo de base de datos SQLite")},
        {"random bytes", random, QStringLiteral("no es una base de datos SQLite válida")},
        {"a database cut short", truncated, QStringLiteral("no es una base de datos SQLite válida")},
        {"a table damaged where the road reads it", damaged,
         QStringLiteral("El archivo «%1» no es una base de datos SQLite válida: está dañado").arg(damaged)},
        {"an empty file has no tables", empty, QStringLiteral("no such table: GN_EMPRE")},
        {"a name longer than the system takes", TempPath(QString(300, u'n') + QStringLiteral(".sqlite")),
         QStringLiteral("No se pudo abrir la base de datos SQLite «") + TempPath(QString(300, u'n'))
             + QStringLiteral(".sqlite»: el nombre es demasiado largo")},
    };
    for (const auto& c : cases) expectFailureKeepingThePdf(c.why, c.db, c.message);
    EXPECT_FALSE(QFile::exists(cases[0].db)) << "a missing database is never created";
}

// A database in a folder SQLite cannot write beside it, or that the user
// may not read, ends with the cause in Spanish: not a verdict that the file
// is no database. Root reads and writes whatever the modes say, so as root
// the road runs as the unprivileged user nobody, on files of that user's in
// a folder that user may enter. The build may sit where nobody cannot reach it (a clone in a
// private home), so zhost, its libraries and the module are copied into
// that folder first.
TEST(BatchFaults, ADatabaseThatCannotBeReadOrWrittenBesideEndsWithItsCause)
{
    const QString dir =
        QDir::temp().filePath(QStringLiteral("zafrel-faults-") + QUuid::createUuid().toString(QUuid::Id128));
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile::setPermissions(dir, QFileDevice::Permissions(0x7777));
    QStringList env{QStringLiteral("HOME=") + dir, QStringLiteral("XDG_RUNTIME_DIR=")};
    QString program = QStringLiteral(ZAFREL_BUILD_DIR "/zhost");
    QStringList prefix;
    if (geteuid() == 0) {
        program = CopyZhostInto(dir, env);
        prefix = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                  program};
        program = QStringLiteral("setpriv");
    }
    // A write left half done: the journal of a transaction that is still
    // open, copied with the database as a crash would leave them.
    auto halfWritten = [](const QString& to) {
        const QString db = DemoCopy({QStringLiteral("PRAGMA journal_mode = DELETE")});
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            w.setDatabaseName(db);
            ASSERT_TRUE(w.open());
            QSqlQuery q(w);
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA cache_size = 1")));
            ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
            ASSERT_TRUE(q.exec(QStringLiteral("UPDATE BI_EMPLE SET NOM_EMPL = NOM_EMPL || 'x'")));
            ASSERT_TRUE(q.exec(QStringLiteral("UPDATE FD_DPLIN SET COD_NIV1 = COD_NIV1")));
            ASSERT_TRUE(QFile::exists(db + QStringLiteral("-journal")));
            ASSERT_TRUE(QFile::copy(db, to));
            ASSERT_TRUE(QFile::copy(db + QStringLiteral("-journal"), to + QStringLiteral("-journal")));
            q.exec(QStringLiteral("ROLLBACK"));
        }
        QSqlDatabase::removeDatabase(name);
    };
    const struct {
        const char* why;
        const char* file;
        std::function<void(const QString&)> make;
        bool readOnlyFolder;
        QString cause;
    } cases[] = {
        {"a file the user may not read", "cerrada.sqlite",
         [](const QString& to) {
             ASSERT_TRUE(QFile::copy(DemoCopy(), to));
             ASSERT_TRUE(QFile::setPermissions(to, QFileDevice::Permissions()));
         },
         false, QStringLiteral("no hay permiso")},
        {"a write-ahead log in a read-only folder", "registro.sqlite",
         [](const QString& to) { ASSERT_TRUE(QFile::copy(DemoCopy(), to)); }, true,
         QStringLiteral("su carpeta es de solo lectura y SQLite necesita escribir en ella los archivos de su registro "
                        "de escritura anticipada (-wal, -shm)")},
        {"a journal to roll back in a read-only folder", "diario.sqlite", halfWritten, true,
         QStringLiteral("quedó a medias una escritura que SQLite debe deshacer con su diario (-journal), y el archivo "
                        "o su carpeta son de solo lectura")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString folder = QDir(dir).filePath(QString::fromLatin1(c.file) + QStringLiteral(".d"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString db = QDir(folder).filePath(QString::fromLatin1(c.file));
        c.make(db);
        // The files are the user's own, as they are when that user is not
        // root: only the modes stand in the way.
        if (geteuid() == 0)
            for (const QString& f : {db, db + QStringLiteral("-journal")})
                if (QFile::exists(f)) { ASSERT_EQ(chown(QFile::encodeName(f).constData(), 65534, 65534), 0); }
        QFile::setPermissions(folder, QFileDevice::Permissions(c.readOnlyFolder ? 0x5555 : 0x7777));
        const QString pdf = QDir(dir).filePath(QString::fromLatin1(c.file) + QStringLiteral(".pdf"));
        WriteFile(pdf, kPrevious);
        QFile::setPermissions(pdf, QFileDevice::Permissions(0x6666));
        const ProcessOutcome r = RunProcess(program, prefix + DemoRoad(db, pdf), env);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_EQ(r.err.trimmed(),
                  QStringLiteral("No se pudo abrir la base de datos SQLite «%1»: %2").arg(db, c.cause));
        EXPECT_EQ(ReadFile(pdf), kPrevious);
        QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
    }
    QDir(dir).removeRecursively();
}

// A full disk and a read-only file system, for real: a database that must
// write beside itself to be read, and the PDF, end with their own cause.
TEST(BatchFaults, AFullOrReadOnlyFileSystemEndsWithItsCause)
{
    ZAFREL_REQUIRE_ROOM_TO_MOUNT();
    const QString demo = DemoCopy();
    const struct {
        const char* what;
        bool readOnly;  // otherwise full
        QString cause;
    } cases[] = {
        {"a write-ahead log on a full disk", false, QStringLiteral("no queda espacio en el disco")},
        {"a write-ahead log on a read-only file system", true,
         QStringLiteral("el sistema de archivos es de solo lectura")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmallFileSystem fs(1024);
        ASSERT_TRUE(fs.Mounted());
        const QString db = fs.Path(QStringLiteral("registro.sqlite"));
        ASSERT_TRUE(QFile::copy(demo, db));
        if (c.readOnly) ASSERT_TRUE(fs.MakeReadOnly());
        else
            fs.Fill();
        expectFailureKeepingThePdf(
            c.what, db, QStringLiteral("No se pudo abrir la base de datos SQLite «%1»: %2").arg(db, c.cause));
        const QString pdf = fs.Path(QStringLiteral("hoja.pdf"));
        const ProcessOutcome r = Zhost(DemoRoad(demo, pdf));
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_EQ(r.err.trimmed(), QStringLiteral("No se pudo exportar el reporte a '%1': %2").arg(pdf, c.cause));
        EXPECT_FALSE(QFile::exists(pdf));
        // The day's sheets into a folder there: the folder cannot be made,
        // or its first sheet cannot be written.
        const QString folder = fs.Path(QStringLiteral("hojas"));
        const ProcessOutcome day =
            Zhost({QStringLiteral("report"), QStringLiteral("--db"), demo, QStringLiteral("--empresa"),
                   QStringLiteral("1"), QStringLiteral("--fecha"), QStringLiteral("09/12/2026"),
                   QStringLiteral("--todas"), QStringLiteral("--carpeta"), folder});
        EXPECT_EQ(day.exitCode, 1) << day.err.toStdString();
        EXPECT_TRUE(day.err.trimmed().endsWith(QStringLiteral(": ") + c.cause)) << day.err.toStdString();
        if (c.readOnly) {
            EXPECT_EQ(day.err.trimmed(), QStringLiteral("No se pudo crear la carpeta «%1»: %2").arg(folder, c.cause));
        }
        EXPECT_FALSE(QFile::exists(folder));
    }
}

// A writer that holds the file locked makes the road wait a bounded time (its
// setting ZAFREL_SQLITE_TIMEOUT, here one second) and then end with a message
// that names the lock, not with a hang and not with a verdict that the file
// is no database. With a rollback journal a writer's exclusive transaction
// locks readers out; with write-ahead logging (the mode of the files initdb
// makes) only a writer in exclusive locking mode.
TEST(BatchFaults, ADatabaseLockedByAnotherWriterEndsWithTheLockMessage)
{
    const struct {
        const char* why;
        QString journal, locking;
    } cases[] = {
        {"an exclusive transaction on a rollback journal", QStringLiteral("DELETE"), QStringLiteral("NORMAL")},
        {"a writer in exclusive locking mode on a write-ahead log", QStringLiteral("WAL"), QStringLiteral("EXCLUSIVE")},
    };
    for (const auto& c : cases) {
        const QString db = DemoCopy({QStringLiteral("PRAGMA journal_mode = ") + c.journal});
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            writer.setDatabaseName(db);
            ASSERT_TRUE(writer.open());
            QSqlQuery q(writer);
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA locking_mode = ") + c.locking));
            ASSERT_TRUE(q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) << q.lastError().text().toStdString();
            ASSERT_TRUE(q.exec(QStringLiteral("UPDATE FD_SESIO SET NOM_SESI = NOM_SESI")));
            expectFailureKeepingThePdf(c.why, db, QStringLiteral("está bloqueada por otra conexión"),
                                       {QStringLiteral("ZAFREL_SQLITE_TIMEOUT=1")});
            ASSERT_TRUE(q.exec(QStringLiteral("ROLLBACK")));
        }
        QSqlDatabase::removeDatabase(name);
    }
}

// A statement without end (here a view over an endless recursion, read by
// every attendee's unit lookup) works no longer than its setting
// (ZAFREL_SQLITE_TIMEOUT, here one second) and ends the road with the message
// that the database did not answer in time; a setting that is no number of
// seconds is refused before the file is opened.
TEST(BatchFaults, ASqliteStatementWithoutEndEndsWithTheTimeoutMessage)
{
    const QString db =
        DemoCopy({QStringLiteral("ALTER TABLE GN_ANIVE RENAME TO GN_ANIVE_T"),
                  QStringLiteral("CREATE VIEW GN_ANIVE AS SELECT * FROM GN_ANIVE_T WHERE (WITH RECURSIVE "
                                 "R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R) SELECT MIN(N) FROM R "
                                 "WHERE N = 0) IS NULL")});
    const struct {
        const char* why;
        QString setting, message;
    } cases[] = {
        {"a statement that never ends", QStringLiteral("1"),
         QStringLiteral("«%1» no respondió a tiempo: la sentencia del proveedor «DtsPAuxiliar» tardó más de 1 s y se "
                        "canceló")
             .arg(db)},
        {"a setting that is no number of seconds", QStringLiteral("diez"),
         QStringLiteral("El valor «diez» de ZAFREL_SQLITE_TIMEOUT no es válido")},
        {"a setting out of range", QStringLiteral("0"),
         QStringLiteral("El valor «0» de ZAFREL_SQLITE_TIMEOUT no es válido")},
    };
    // Without the bound the road would not end: the run is cut off after
    // minutes and fails.
    for (const auto& c : cases)
        expectFailureKeepingThePdf(c.why, db, c.message, {QStringLiteral("ZAFREL_SQLITE_TIMEOUT=") + c.setting});
}

TEST(BatchFaults, APostgresqlServerThatIsDownAtLoadEndsWithTheConnectionMessage)
{
    const QString secret = QStringLiteral("clave-de-prueba-5521");
    const QString conninfo =
        QStringLiteral("host=%1 port=5999 dbname=rrhh user=rrhh").arg(TempPath(QStringLiteral("sin-servidor")));
    expectFailureKeepingThePdf("no server behind the socket", conninfo,
                               QStringLiteral("No se pudo conectar con el servidor PostgreSQL"),
                               {QStringLiteral("PGPASSWORD=") + secret}, true);
}

// A table another session holds locked makes the road wait no longer than
// its setting (ZAFREL_PG_TIMEOUT, here one second) and end with the message
// that the server did not answer in time; a setting that is no number of
// seconds is refused.
TEST(BatchFaults, APostgresqlTableLockedByAnotherSessionEndsWithTheTimeoutMessage)
{
    ZAFREL_REQUIRE_PG();
    TestDb db(QStringLiteral("PG"), TestDb::Content::Demo);
    ASSERT_TRUE(db.Exec(QStringLiteral("BEGIN")));
    ASSERT_TRUE(db.Exec(QStringLiteral("LOCK TABLE FD_DPLIN IN ACCESS EXCLUSIVE MODE")));
    expectFailureKeepingThePdf(
        "an exclusive lock of another session", db.Params().Server,
        QStringLiteral("El servidor PostgreSQL no respondió a tiempo"),
        {QStringLiteral("PGPASSWORD=") + db.Params().Password, QStringLiteral("ZAFREL_PG_TIMEOUT=1")}, true);
    ASSERT_TRUE(db.Exec(QStringLiteral("ROLLBACK")));
    expectFailureKeepingThePdf(
        "a setting that is no number of seconds", db.Params().Server,
        QStringLiteral("El valor «diez» de ZAFREL_PG_TIMEOUT no es válido"),
        {QStringLiteral("PGPASSWORD=") + db.Params().Password, QStringLiteral("ZAFREL_PG_TIMEOUT=diez")}, true);
}

// Rows that break what the sheet expects still make a whole sheet: a logo
// that is no image leaves the logo box empty, a null prints blank, a text
// longer than its field is cut to the field, bytes that are not UTF-8 show as
// replacement characters.
TEST(BatchFaults, RowsThatBreakTheirFieldsStillMakeAWholeSheet)
{
    const QString longName = QStringLiteral("NOMBRE LARGO ") + QString(87, u'X') + QStringLiteral("MÁS ALLÁ DEL CAMPO");
    const struct {
        const char* why;
        QStringList statements;
        QStringList present, absent;
    } cases[] = {
        {"a logo of random bytes", {QStringLiteral("UPDATE GN_EMPRE SET BMP_REPO = randomblob(4000)")}, {}, {}},
        {"a logo cut after the PNG signature",
         {QStringLiteral("UPDATE GN_EMPRE SET BMP_REPO = X'89504E470D0A1A0A0000000D49484452'")},
         {},
         {}},
        {"a logo stored as text", {QStringLiteral("UPDATE GN_EMPRE SET BMP_REPO = 'no soy una imagen'")}, {}, {}},
        {"surnames of employees null",
         {QStringLiteral("UPDATE BI_EMPLE SET APE_EMPL = NULL")},
         {},
         {QStringLiteral("Abad Torres")}},
        {"session name null",
         {QStringLiteral("UPDATE FD_SESIO SET NOM_SESI = NULL")},
         {},
         {QStringLiteral("MÓDULO 1")}},
        {"place null",
         {QStringLiteral("UPDATE FD_DPLSE SET LUG_SESI = NULL")},
         {},
         {QStringLiteral("SALA DE CAPACITACIÓN 2")}},
        {"a session name longer than its 100 characters",
         {QStringLiteral("UPDATE FD_SESIO SET NOM_SESI = '%1'").arg(longName)},
         {QStringLiteral("NOMBRE LARGO")},
         {QStringLiteral("MÁS ALLÁ DEL CAMPO")}},
        {"a place of 1000 characters", {QStringLiteral("UPDATE FD_DPLSE SET LUG_SESI = hex(randomblob(500))")}, {}, {}},
        {"bytes that are not UTF-8 in the session name",
         {QStringLiteral("UPDATE FD_SESIO SET NOM_SESI = CAST(X'534553494F4E20FF20C328' AS TEXT)")},
         {QStringLiteral("SESION")},
         {}},
        {"bytes that are not UTF-8 in surnames",
         {QStringLiteral("UPDATE BI_EMPLE SET APE_EMPL = CAST(X'80C0E0F0EDA080' AS TEXT)")},
         {},
         {}},
    };
    for (const auto& c : cases) {
        const QString pdf = TempPath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".pdf"));
        const ProcessOutcome r = Zhost(DemoRoad(DemoCopy(c.statements), pdf));
        EXPECT_EQ(r.exitCode, 0) << c.why << ": " << r.err.toStdString();
        ASSERT_TRUE(PdfIsWhole(pdf)) << c.why;
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Reporte Firma de Asistencia de la Actividad"))) << c.why;
        EXPECT_TRUE(text.contains(QStringLiteral("ORDÓÑEZ CASTAÑO LUZ MARINA"))) << c.why << ": the sheet is complete";
        for (const QString& s : c.present) EXPECT_TRUE(text.contains(s)) << c.why << ": " << s.toStdString();
        for (const QString& s : c.absent) EXPECT_FALSE(text.contains(s)) << c.why << ": " << s.toStdString();
    }
}

// A NUL that a stored name holds (SQLite keeps one; PostgreSQL's text takes
// none) leaves the rest of the name on the sheet: texts are read with their
// length, and the NUL prints as the replacement character.
TEST(BatchFaults, ANulInsideAStoredNameCutsNothingOfIt)
{
    const QString pdf = TempPath(QStringLiteral("nul.pdf"));
    const ProcessOutcome r =
        Zhost(DemoRoad(DemoCopy({QStringLiteral(
                           "UPDATE BI_EMPLE SET NOM_EMPL = 'Án' || char(0) || 'gela' WHERE NOM_EMPL = 'Ángela'")}),
                       pdf));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QString line;
    for (const QString& l : PdfText(pdf).split(u'\n'))
        if (l.startsWith(QStringLiteral("Peña Muñoz Án"))) line = l;
    EXPECT_TRUE(line.endsWith(QStringLiteral("gela"))) << line.toStdString();
}

// The password reaches the server and nothing else: not the command line
// (zhost takes it from PGPASSWORD), not standard error or output, whether
// the server refuses it or accepts it.
TEST(BatchFaults, ThePasswordNeverReachesAnOutput)
{
    ZAFREL_REQUIRE_PG();
    TestDb db(QStringLiteral("PG"), TestDb::Content::Demo);
    const QString right = db.Params().Password;
    ASSERT_FALSE(right.isEmpty());
    const QString wrong = QStringLiteral("Clave-Equivocada-7731");

    const QString refused = TempPath(QStringLiteral("rechazada.pdf"));
    const ProcessOutcome no =
        Zhost(DemoRoad(db.Params().Server, refused, true), {QStringLiteral("PGPASSWORD=") + wrong});
    EXPECT_EQ(no.exitCode, 1) << no.err.toStdString();
    EXPECT_TRUE(no.err.contains(QStringLiteral("No se pudo conectar con el servidor PostgreSQL")))
        << no.err.toStdString();
    EXPECT_FALSE(QFile::exists(refused));

    const QString pdf = TempPath(QStringLiteral("aceptada.pdf"));
    const ProcessOutcome yes = Zhost(DemoRoad(db.Params().Server, pdf, true), {QStringLiteral("PGPASSWORD=") + right});
    EXPECT_EQ(yes.exitCode, 0) << yes.err.toStdString();
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("ORDÓÑEZ CASTAÑO LUZ MARINA")));

    for (const ProcessOutcome* r : {&no, &yes})
        for (const QString& secret : {right, wrong}) {
            EXPECT_FALSE(r->err.contains(secret)) << r->err.toStdString();
            EXPECT_FALSE(r->out.contains(secret)) << r->out.toStdString();
        }
    for (const QString& arg : DemoRoad(db.Params().Server, pdf, true)) EXPECT_FALSE(arg.contains(right));
}

// libpq's own conventions hold: an empty connection string takes the server
// from PGHOST, PGPORT, PGDATABASE and PGUSER; the password is asked on the
// terminal only when the server wants one and neither PGPASSWORD nor a
// password file (~/.pgpass, PGPASSFILE, passfile=) gives it.
TEST(BatchFaults, ThePostgresqlConnectionFollowsLibpqsEnvironmentAndPasswordFile)
{
    ZAFREL_REQUIRE_PG();
    TestDb db(QStringLiteral("PG"), TestDb::Content::Demo);
    const SDCOMConnection::Params& p = db.Params();
    auto value = [&](const char* key) { return p.Server.section(QLatin1String(key) + u'=', 1).section(u' ', 0, 0); };
    const QStringList environment = {
        QStringLiteral("PGHOST=") + value("host"), QStringLiteral("PGPORT=") + value("port"),
        QStringLiteral("PGDATABASE=") + value("dbname"), QStringLiteral("PGUSER=") + value("user")};
    const QString passfile = TempPath(QStringLiteral("pgpass"));
    WriteFile(passfile, ("*:*:*:*:" + p.Password + "\n").toUtf8());
    QFile::setPermissions(passfile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString prompt = QStringLiteral("Contraseña de PostgreSQL:");

    // zhost on a terminal of its own (script(1)), `typed` its input.
    auto onTerminal = [&](const QString& conninfo, const QStringList& env, const QByteArray& typed) {
        const QString pdf = TempPath(QStringLiteral("terminal.pdf"));
        QFile::remove(pdf);
        QStringList command{QStringLiteral(ZAFREL_BUILD_DIR "/zhost")};
        command << DemoRoad(conninfo, pdf, true);
        for (QString& a : command) a = u'\'' + a.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
        const QString typedFile = TempPath(QStringLiteral("tecleado"));
        WriteFile(typedFile, typed);
        ProcessOutcome r = RunProcess(QStringLiteral("bash"),
                                      {QStringLiteral("-c"), QStringLiteral("script -qec \"$0\" /dev/null < \"$1\""),
                                       command.join(u' '), typedFile},
                                      env);
        r.out += PdfText(pdf).contains(QStringLiteral("Peña Muñoz Ángela")) ? QStringLiteral("\n[hoja]") : QString();
        return r;
    };

    const struct {
        const char* why;
        QString conninfo;
        QStringList env;
        QByteArray typed;
        bool asked;
    } cases[] = {
        {"libpq's environment and PGPASSWORD",
         QString(),
         environment + QStringList{QStringLiteral("PGPASSWORD=") + p.Password},
         {},
         false},
        {"PGPASSFILE", p.Server, {QStringLiteral("PGPASSFILE=") + passfile}, {}, false},
        {"passfile= in the string",
         p.Server + QStringLiteral(" passfile=") + passfile,
         {QStringLiteral("PGPASSFILE=/nonexistent")},
         {},
         false},
        {"~/.pgpass",
         p.Server,
         {QStringLiteral("HOME=") + QFileInfo(passfile).absolutePath(), QStringLiteral("PGPASSFILE=")},
         {},
         false},
        {"no password anywhere: asked",
         p.Server,
         {QStringLiteral("PGPASSFILE=/nonexistent")},
         (p.Password + "\n").toUtf8(),
         true},
    };
    QFile::copy(passfile, QFileInfo(passfile).absolutePath() + QStringLiteral("/.pgpass"));
    QFile::setPermissions(QFileInfo(passfile).absolutePath() + QStringLiteral("/.pgpass"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessOutcome r = onTerminal(c.conninfo, c.env, c.typed);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("[hoja]"))) << r.out.toStdString();
        EXPECT_EQ(r.out.contains(prompt), c.asked) << r.out.toStdString();
        // A password typed before the prompt is echoed by the terminal itself.
        if (!c.asked) { EXPECT_FALSE(r.out.contains(p.Password)) << r.out.toStdString(); }
    }
    QFile::remove(QFileInfo(passfile).absolutePath() + QStringLiteral("/.pgpass"));
}

}  // namespace
