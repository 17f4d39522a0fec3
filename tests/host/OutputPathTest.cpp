// What zhost report may write to: only nothing or a regular file is
// replaced, and a path from the command line keeps every byte.
#include "support/FaultSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString freshDir(const QString& name)
{
    const QString dir = TempPath(name);
    EXPECT_TRUE(QDir().mkpath(dir));
    return dir;
}

// The names in `dir` as the file system holds them.
QList<QByteArray> rawEntries(const QByteArray& dir)
{
    QList<QByteArray> names;
    if (DIR* d = opendir(dir.constData())) {
        while (const dirent* e = readdir(d)) {
            const QByteArray n(e->d_name);
            if (n != "." && n != "..") names << n;
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Removes `dir` and what it holds by their bytes: the temporary folder's own
// clean-up goes through Qt, which cannot name them.
void removeRaw(const QByteArray& dir)
{
    for (const QByteArray& name : rawEntries(dir)) {
        const QByteArray path = dir + '/' + name;
        struct stat st {};
        if (lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) removeRaw(path);
        else
            unlink(path.constData());
    }
    rmdir(dir.constData());
}

mode_t typeOf(const QString& path)
{
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

mode_t permissionsOf(const QString& path)
{
    struct stat st {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// zhost through the shell, so that $'...' in `script` gives the raw bytes.
ProcessOutcome zhostInShell(const QString& script, const QStringList& env)
{
    return RunProcess(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("exec \"$ZHOST\" ") + script},
                      env + QStringList{QStringLiteral("ZHOST=" ZAFREL_BUILD_DIR "/zhost")});
}

const QString kDemoRoad =
    QStringLiteral("report --empresa 1 --fecha 16/12/2026 --parametro 1 --secuencial 1 --sesion 11 ");

}  // namespace

TEST(OutputPath, OnlyNothingOrARegularFileIsReplaced)
{
    const QString dir = freshDir(QStringLiteral("destinos"));
    const QString db = QDir(dir).filePath(QStringLiteral("datos.sqlite"));
    ASSERT_TRUE(QFile::copy(DemoCopy(), db));
    const QByteArray dbBytes = ReadFile(db);
    auto at = [&](const char* name) { return QDir(dir).filePath(QString::fromLatin1(name)); };
    auto road = [&](const QString& pdf) {
        return kDemoRoad.split(u' ', Qt::SkipEmptyParts)
            + QStringList{QStringLiteral("--db"), db, QStringLiteral("--pdf"), pdf};
    };

    ASSERT_EQ(mkfifo(QFile::encodeName(at("tuberia.pdf")).constData(), 0644), 0);
    ASSERT_TRUE(QDir().mkpath(at("carpeta.pdf")));
    ASSERT_EQ(link(QFile::encodeName(db).constData(), QFile::encodeName(at("enlace-duro.sqlite")).constData()), 0);
    const QString target = TempPath(QStringLiteral("apuntado.pdf"));
    WriteFile(target, "contenido ajeno");
    ASSERT_TRUE(QFile::link(target, at("enlace.pdf")));
    ASSERT_TRUE(QFile::link(TempPath(QStringLiteral("no-existe.pdf")), at("enlace-roto.pdf")));

    const struct {
        const char* why;
        QString pdf;
        QString reason;
        mode_t type;
    } cases[] = {
        {"a FIFO", at("tuberia.pdf"), QStringLiteral("es una tubería con nombre (FIFO)"), S_IFIFO},
        // Making a device needs root; the system's own serves every user.
        {"a device", QStringLiteral("/dev/null"), QStringLiteral("es un dispositivo"), S_IFCHR},
        {"a folder", at("carpeta.pdf"), QStringLiteral("es una carpeta"), S_IFDIR},
        {"the database", db, QStringLiteral("es la base de datos abierta"), S_IFREG},
        {"the database spelt otherwise", QDir(dir).path() + QStringLiteral("/./datos.sqlite"),
         QStringLiteral("es la base de datos abierta"), S_IFREG},
        {"a hard link to the database", at("enlace-duro.sqlite"), QStringLiteral("es la base de datos abierta"),
         S_IFREG},
        {"the database's journal, not there yet", at("datos.sqlite-wal"),
         QStringLiteral("es un archivo de la base de datos abierta"), 0},
        {"a symbolic link", at("enlace.pdf"), QStringLiteral("es un enlace simbólico"), S_IFLNK},
        {"a dangling symbolic link", at("enlace-roto.pdf"), QStringLiteral("es un enlace simbólico"), S_IFLNK},
    };
    const QStringList before =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const auto& c : cases) {
        const ProcessOutcome r = Zhost(road(c.pdf));
        EXPECT_EQ(r.exitCode, 1) << c.why << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.reason)) << c.why << ": " << r.err.toStdString();
        EXPECT_EQ(typeOf(c.pdf), c.type) << c.why;
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before)
        << "nothing created, no temporary file left";
    EXPECT_EQ(ReadFile(db), dbBytes);
    EXPECT_EQ(ReadFile(target), QByteArray("contenido ajeno"));
    EXPECT_FALSE(QFileInfo::exists(TempPath(QStringLiteral("no-existe.pdf"))));

    // A regular file is replaced and keeps its permissions; a new file gets
    // those the umask gives.
    const QString existing = at("hoja.pdf");
    WriteFile(existing, "hoja de ayer");
    ASSERT_TRUE(
        QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QString created = at("nueva.pdf");
    for (const QString& pdf : {existing, created}) {
        const ProcessOutcome r = Zhost(road(pdf));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(PdfIsWhole(pdf));
    }
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(permissionsOf(existing), mode_t(0640));
    EXPECT_EQ(permissionsOf(created), mode_t(0666 & ~mask));
}

// The folder of --carpeta follows the rules of --pdf: a symbolic link is
// refused, dangling or not, and a folder that cannot be made says why in
// Spanish.
TEST(OutputPath, AFolderForTheDaysSheetsIsARealOneOrIsMade)
{
    const QString dir = freshDir(QStringLiteral("carpetas"));
    auto at = [&](const char* name) { return QDir(dir).filePath(QString::fromLatin1(name)); };
    const QString pointed = freshDir(QStringLiteral("apuntada"));
    ASSERT_TRUE(QFile::link(pointed, at("enlace")));
    ASSERT_TRUE(QFile::link(TempPath(QStringLiteral("no-existe")), at("enlace-roto")));
    WriteFile(at("archivo"), "un archivo");
    const struct {
        const char* why;
        QString folder;
        QString message;
    } cases[] = {
        {"a symbolic link to a folder", at("enlace"),
         QStringLiteral("No se puede escribir en la carpeta «%1»: es un enlace simbólico").arg(at("enlace"))},
        {"a dangling symbolic link", at("enlace-roto"),
         QStringLiteral("No se puede escribir en la carpeta «%1»: es un enlace simbólico").arg(at("enlace-roto"))},
        {"a file", at("archivo"), QStringLiteral("«%1» no es una carpeta.").arg(at("archivo"))},
        {"under a file", at("archivo/hojas"),
         QStringLiteral("No se pudo crear la carpeta «%1»: una parte de la ruta no es una carpeta")
             .arg(at("archivo/hojas"))},
        {"under a folder that does not exist", at("falta/hojas"),
         QStringLiteral("No se pudo crear la carpeta «%1»: la carpeta no existe").arg(at("falta/hojas"))},
    };
    const QString db = DemoCopy();
    const QStringList before =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const auto& c : cases) {
        const ProcessOutcome r =
            Zhost({QStringLiteral("report"), QStringLiteral("--db"), db, QStringLiteral("--empresa"),
                   QStringLiteral("1"), QStringLiteral("--fecha"), QStringLiteral("09/12/2026"),
                   QStringLiteral("--todas"), QStringLiteral("--carpeta"), c.folder});
        EXPECT_EQ(r.exitCode, 1) << c.why << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(c.message)) << c.why << ": " << r.err.toStdString();
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(QDir(pointed).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(TempPath(QStringLiteral("no-existe"))));
}

TEST(OutputPath, PathsKeepTheirBytes)
{
    // Each name in a folder of its own: after the run the folder holds
    // exactly that name.
    const struct {
        const char* why;
        const char* shell;
        QByteArray bytes;
    } names[] = {
        {"a byte that is no UTF-8", "$'hoja\\xff.pdf'", QByteArray("hoja\xff.pdf")},
        {"a sequence cut short", "$'ho\\xc3ja.pdf'", QByteArray("ho\xc3ja.pdf")},
        {"an overlong slash", "$'a\\xc0\\xafb.pdf'",
         QByteArray("a\xc0\xaf"
                    "b.pdf")},
        {"an encoded surrogate", "$'\\xed\\xa0\\x80.pdf'", QByteArray("\xed\xa0\x80.pdf")},
        {"valid UTF-8", "'año.pdf'", QByteArray("a\xc3\xb1o.pdf")},
    };
    const QString db = DemoCopy();
    for (const auto& n : names) {
        const QString dir = freshDir(QStringLiteral("bytes-%1").arg(&n - names));
        const ProcessOutcome r =
            zhostInShell(kDemoRoad + QStringLiteral("--db \"$DB\" --pdf \"$DIR\"/") + QString::fromUtf8(n.shell),
                         {QStringLiteral("DB=") + db, QStringLiteral("DIR=") + dir});
        EXPECT_EQ(r.exitCode, 0) << n.why << ": " << r.err.toStdString();
        EXPECT_EQ(rawEntries(QFile::encodeName(dir)), QList<QByteArray>{n.bytes}) << n.why;
        removeRaw(QFile::encodeName(dir));
    }

    // A database whose name is no UTF-8 opens, and a folder of such a name
    // is made with the day's sheets in it.
    const QString dir = freshDir(QStringLiteral("bytes-db"));
    const QByteArray dbName = QFile::encodeName(dir) + "/datos\xff.sqlite";
    ASSERT_EQ(std::rename(QFile::encodeName(DemoCopy()).constData(), dbName.constData()), 0);
    const QStringList env{QStringLiteral("DIR=") + dir};
    const ProcessOutcome one =
        zhostInShell(kDemoRoad + QStringLiteral("--db \"$DIR\"/$'datos\\xff.sqlite' --pdf \"$DIR\"/hoja.pdf"), env);
    EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
    const ProcessOutcome day =
        zhostInShell(QStringLiteral("report --empresa 1 --fecha 09/12/2026 --todas --db \"$DIR\"/$'datos\\xff.sqlite' "
                                    "--carpeta \"$DIR\"/$'hojas\\xff'"),
                     env);
    EXPECT_EQ(day.exitCode, 0) << day.err.toStdString();
    // initdb creates a database under such a name, and no other.
    const ProcessOutcome created = zhostInShell(QStringLiteral("initdb --db \"$DIR\"/$'nueva\\xfe.sqlite'"), env);
    EXPECT_EQ(created.exitCode, 0) << created.err.toStdString();
    EXPECT_EQ(rawEntries(QFile::encodeName(dir)),
              (QList<QByteArray>{QByteArray("datos\xff.sqlite"), QByteArray("hoja.pdf"), QByteArray("hojas\xff"),
                                 QByteArray("nueva\xfe.sqlite")}));
    EXPECT_EQ(rawEntries(QFile::encodeName(dir) + "/hojas\xff").size(), 3);
    removeRaw(QFile::encodeName(dir));
}
