// zhost as a separate process on the demo database.
#include "setup/DatabaseSetup.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

Outcome zhost(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZAFREL_BUILD_DIR "/zhost"), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Zhost : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = new QString(TempPath(QStringLiteral("zhost-demo.sqlite")));
        InitDatabase({QStringLiteral("SQLITE"), *db, QString(), QString()}, true);
    }
    static void TearDownTestSuite() { delete db; }

    static QStringList demoRoad(const QString& pdf)
    {
        return {QStringLiteral("report"),       QStringLiteral("--db"),        *db,
                QStringLiteral("--empresa"),    QStringLiteral("1"),           QStringLiteral("--fecha"),
                QStringLiteral("16/12/2026"),   QStringLiteral("--parametro"), QStringLiteral("1"),
                QStringLiteral("--secuencial"), QStringLiteral("1"),           QStringLiteral("--sesion"),
                QStringLiteral("11"),           QStringLiteral("--pdf"),       pdf};
    }
    static QStringList with(QStringList args, const QString& option, const QString& value)
    {
        const int i = args.indexOf(option);
        if (i >= 0) args[i + 1] = value;
        else
            args << option << value;
        return args;
    }

    static inline QString* db = nullptr;
};

}  // namespace

TEST_F(Zhost, ReportWritesTheDemoSheet)
{
    const QString pdf = TempPath(QStringLiteral("demo.pdf"));
    const Outcome r = zhost(with(demoRoad(pdf), QStringLiteral("--observaciones"), QStringLiteral("Traer carné.")));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString text = pdfText(pdf);
    for (const char* expected :
         {"Reporte Firma de Asistencia de la Actividad", "Benítez Ruiz Óscar Iván", "SEGURIDAD Y SALUD EN EL TRABAJO",
          "MÓDULO 1: IDENTIFICACIÓN DE PELIGROS Y VALORACIÓN DE RIESGOS", "SALA DE CAPACITACIÓN 2",
          "SECCIÓN FORMACIÓN Y DESARROLLO", "De 10:30 Hasta 12:00", "ORDÓÑEZ CASTAÑO LUZ MARINA", "2026 DICIEMBRE 16",
          "Traer carné."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;

    // Every attendee, in Spanish surname order whatever the kind's name order.
    const char* bySurname[] = {"Fabio Abad Álvarez",
                               "Abad Torres Andrés Felipe",
                               "Ábalos García José Luis",
                               "Jorge Enrique Álvarez Martínez",
                               "Álvarez Zapata Camilo",
                               "Fabio Echeverri Jiménez",
                               "Gloria Inés Hernández Orozco",
                               "Gloria Inés López Valencia",
                               "Mora Ruiz Gloria Inés",
                               "José Luis Mora Zapata",
                               "Ximena Muñoz Castaño",
                               "Muñoz Peña Lucía",
                               "Nieto Cardona Mónica",
                               "Ñúñez Ospina María Fernanda",
                               "Orozco Bolaños Iván",
                               "Peña Muñoz Ángela",
                               "Peña Muñoz Paola",
                               "Gloria Inés Ramírez Íñiguez",
                               "Ruiz Mora Sebastián",
                               "Valencia Díaz Fabio"};
    qsizetype last = -1;
    for (const char* name : bySurname) {
        const qsizetype at = text.indexOf(QString::fromUtf8(name));
        EXPECT_GT(at, last) << name;
        last = at;
    }
}

TEST_F(Zhost, OptionsThatDoNotMatchEndWithTheSystemsMessageAndNoFile)
{
    const QString pdf = TempPath(QStringLiteral("never.pdf"));
    const struct {
        const char* why;
        QString option, value, message;
    } cases[] = {
        {"no such session in the lookup", QStringLiteral("--sesion"), QStringLiteral("999"),
         QStringLiteral("No existe la sesión")},
        {"an hour not in the lists", QStringLiteral("--hora-inicial"), QStringLiteral("23:59"),
         QStringLiteral("no está en el horario")},
        {"an invalid date", QStringLiteral("--fecha"), QStringLiteral("31/02/2026"),
         QStringLiteral("El formato de fecha no es válido...")},
        {"a day without timetable", QStringLiteral("--fecha"), QStringLiteral("15/12/2026"),
         QStringLiteral("No existen sesiones para la fecha seleccionada")},
        {"a company that does not exist", QStringLiteral("--empresa"), QStringLiteral("99"),
         QStringLiteral("La empresa 99 no existe")},
    };
    for (const auto& c : cases) {
        const Outcome r = zhost(with(demoRoad(pdf), c.option, c.value));
        EXPECT_EQ(r.exitCode, 1) << c.why;
        EXPECT_TRUE(r.err.contains(c.message)) << c.why << ": " << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(pdf)) << c.why;
    }
}

TEST_F(Zhost, AnExistingPdfIsReplacedByASheetAndKeptByAFailure)
{
    const QString pdf = TempPath(QStringLiteral("existing.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous content");
    }
    EXPECT_EQ(zhost(with(demoRoad(pdf), QStringLiteral("--sesion"), QStringLiteral("999"))).exitCode, 1);
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("previous content"));
    kept.close();

    ASSERT_EQ(zhost(demoRoad(pdf)).exitCode, 0);
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Participantes")));
}

TEST_F(Zhost, UsageErrorsExitWithTwoHelpAndVersionWithZero)
{
    const QStringList bad[] = {
        {QStringLiteral("report"), QStringLiteral("--db"), *db},  // options missing
        {QStringLiteral("report"), QStringLiteral("--db"), *db, QStringLiteral("--bogus")},
        {QStringLiteral("initdb")},  // no database
        {QStringLiteral("--db"), *db, QStringLiteral("--pg"), QStringLiteral("x")},
        // A day's sheets: no session of its own, and one place to write to.
        demoRoad(QStringLiteral("x.pdf")) + QStringList{QStringLiteral("--todas")},
        {QStringLiteral("report"), QStringLiteral("--db"), *db, QStringLiteral("--empresa"), QStringLiteral("1"),
         QStringLiteral("--fecha"), QStringLiteral("09/12/2026"), QStringLiteral("--todas")},
        {QStringLiteral("report"), QStringLiteral("--db"), *db, QStringLiteral("--empresa"), QStringLiteral("1"),
         QStringLiteral("--fecha"), QStringLiteral("09/12/2026"), QStringLiteral("--todas"), QStringLiteral("--pdf"),
         QStringLiteral("x.pdf"), QStringLiteral("--carpeta"), QStringLiteral("x")},
        with(demoRoad(QStringLiteral("x.pdf")), QStringLiteral("--carpeta"), QStringLiteral("x")),
        // An option where a value is due is the value forgotten, not a file
        // named after the option.
        with(demoRoad(QStringLiteral("x.pdf")), QStringLiteral("--pdf"), QStringLiteral("--todas")),
        // The date field takes digits and "/" only: a minus would be dropped
        // and the sheet printed for the year 2026.
        with(demoRoad(QStringLiteral("x.pdf")), QStringLiteral("--fecha"), QStringLiteral("16/12/-2026")),
    };
    for (const QStringList& args : bad) {
        const Outcome r = zhost(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("--todas")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("x.pdf")));
    // A value that merely starts with dashes is a value.
    const QString pdf = TempPath(QStringLiteral("guiones.pdf"));
    const Outcome dashes =
        zhost(with(demoRoad(pdf), QStringLiteral("--observaciones"), QStringLiteral("-- sin novedad --")));
    EXPECT_EQ(dashes.exitCode, 0) << dashes.err.toStdString();
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("-- sin novedad --")));
    const Outcome help = zhost({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("Uso:")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("./demo.sqlite"))) << "the window's database is named";
    const Outcome version = zhost({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.section(u'\n', 0, 0), QStringLiteral("zhost " ZAFREL_VERSION));
}

// Every option written as --name=value walks the same road; a value keeps
// an "=" of its own.
TEST_F(Zhost, ValuesAfterAnEqualsSignWalkTheSameRoad)
{
    const QString pdf = TempPath(QStringLiteral("igual.pdf"));
    const Outcome r =
        zhost({QStringLiteral("report"), QStringLiteral("--db=") + *db, QStringLiteral("--empresa=1"),
               QStringLiteral("--fecha=16/12/2026"), QStringLiteral("--parametro=1"), QStringLiteral("--secuencial=1"),
               QStringLiteral("--sesion=11"), QStringLiteral("--hora-inicial=08:00"),
               QStringLiteral("--observaciones=Sala=B"), QStringLiteral("--pdf=") + pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Sala=B"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("08:00"))) << text.toStdString();
}

TEST_F(Zhost, InitDbSaysInSpanishWhyItCannotCreateTheFile)
{
    const QString file = TempPath(QStringLiteral("un-archivo"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct {
        QString db, cause;
    } cases[] = {
        {TempPath(QStringLiteral("falta/nueva.sqlite")), QStringLiteral("la carpeta no existe")},
        {file + QStringLiteral("/nueva.sqlite"), QStringLiteral("una parte de la ruta no es una carpeta")},
    };
    for (const auto& c : cases) {
        const Outcome r = zhost({QStringLiteral("initdb"), QStringLiteral("--db"), c.db});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.trimmed(),
                  QStringLiteral("No se pudo crear el archivo de base de datos «%1»: %2").arg(c.db, c.cause));
    }
}

TEST_F(Zhost, InitDbRefusesAnExistingSchema)
{
    const Outcome r = zhost({QStringLiteral("initdb"), QStringLiteral("--db"), *db, QStringLiteral("--demo")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());
}

// The statement trace of the benchmark: the road's statements from the
// module's load on (not the load's own), one line each, the values typed
// and tab-separated, line breaks of a text escaped.
TEST_F(Zhost, TheStatementTraceHoldsTheRoadsStatementsOneALine)
{
    const QString pdf = TempPath(QStringLiteral("traza.pdf"));
    const QString trace = TempPath(QStringLiteral("traza.txt"));
    QFile::remove(trace);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("ZHOST_TRACE_STATEMENTS"), trace);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZAFREL_BUILD_DIR "/zhost"), demoRoad(pdf));
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    ASSERT_TRUE(all.endsWith('\n'));
    const QList<QByteArray> lines = all.chopped(1).split('\n');
    ASSERT_GT(lines.size(), 20);
    // The course lookup comes first: its text goes on after an escaped line break.
    EXPECT_TRUE(lines[0].startsWith(" SELECT PL.RMT_PARA")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("\\n AND 1=0")) << lines[0].toStdString();
    EXPECT_FALSE(all.contains("GN_EMPRE")) << "the companies are read by the load, before the road";
    const auto timetable = std::find_if(lines.begin(), lines.end(),
                                        [](const QByteArray& l) { return l.startsWith(" SELECT HOR_INIC, HOR_FINA"); });
    ASSERT_NE(timetable, lines.end());
    EXPECT_TRUE(timetable->endsWith("(DIA_CALE = ?) \tI1\tT1\tT1\tT11\tI2026\tI12\tI16")) << timetable->toStdString();
}
