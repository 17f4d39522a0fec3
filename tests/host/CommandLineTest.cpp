// zhost's command line as it is parsed: a value after "=" is the value after
// a blank, and each command refuses what it does not take.
#include "host/CommandLine.h"

#include <gtest/gtest.h>

namespace {

QStringList words(const char* line) { return QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts); }

THostOptions parsed(const char* line)
{
    QString error;
    const std::optional<THostOptions> o = ParseCommandLine(words(line), error);
    EXPECT_TRUE(o) << line << ": " << error.toStdString();
    return o.value_or(THostOptions{});
}

void expectSame(const THostOptions& a, const THostOptions& b, const char* why)
{
    EXPECT_EQ(a.command, b.command) << why;
    EXPECT_EQ(a.db, b.db) << why;
    EXPECT_EQ(a.pg, b.pg) << why;
    EXPECT_EQ(a.usePg, b.usePg) << why;
    EXPECT_EQ(a.empresa, b.empresa) << why;
    EXPECT_EQ(a.demo, b.demo) << why;
    EXPECT_EQ(a.fecha, b.fecha) << why;
    EXPECT_EQ(a.parametro, b.parametro) << why;
    EXPECT_EQ(a.secuencial, b.secuencial) << why;
    EXPECT_EQ(a.sesion, b.sesion) << why;
    EXPECT_EQ(a.horaInicial, b.horaInicial) << why;
    EXPECT_EQ(a.horaFinal, b.horaFinal) << why;
    EXPECT_EQ(a.observaciones, b.observaciones) << why;
    EXPECT_EQ(a.pdf, b.pdf) << why;
    EXPECT_EQ(a.todas, b.todas) << why;
    EXPECT_EQ(a.carpeta, b.carpeta) << why;
}

}  // namespace

TEST(CommandLine, AValueAfterAnEqualsSignIsTheValueAfterABlank)
{
    const struct {
        const char* blank;
        const char* equals;
    } cases[] = {
        {"report --db a.sqlite --empresa 2 --fecha 09/12/2026 --parametro 1 --secuencial 3 --sesion 32 "
         "--hora-inicial 07:30 --hora-final 09:30 --observaciones x --pdf h.pdf",
         "report --db=a.sqlite --empresa=2 --fecha=09/12/2026 --parametro=1 --secuencial=3 --sesion=32 "
         "--hora-inicial=07:30 --hora-final=09:30 --observaciones=x --pdf=h.pdf"},
        {"report --pg dbname=rrhh --empresa 1 --fecha 09/12/2026 --todas --carpeta hojas",
         "report --pg=dbname=rrhh --empresa=1 --fecha=09/12/2026 --todas --carpeta=hojas"},
        {"initdb --db a.sqlite --demo", "initdb --db=a.sqlite --demo"},
        {"sesiones --db a.sqlite --empresa 1 --fecha 09/12/2026",
         "sesiones --db=a.sqlite --empresa=1 --fecha=09/12/2026"},
        {"--db a.sqlite --empresa 3", "--db=a.sqlite --empresa=3"},
    };
    for (const auto& c : cases) expectSame(parsed(c.blank), parsed(c.equals), c.equals);

    // The name ends at the first "=": the value keeps its own.
    EXPECT_EQ(parsed("report --pg=host=/tmp --empresa 1 --fecha 09/12/2026 --todas --pdf=a=b.pdf").pdf,
              QStringLiteral("a=b.pdf"));
    EXPECT_EQ(parsed("--pg=dbname=rrhh").pg, QStringLiteral("dbname=rrhh"));
    // Nothing after "=" is the empty value: --pg= is --pg "", libpq's environment.
    QString error;
    const std::optional<THostOptions> blank = ParseCommandLine(
        {u"sesiones"_qs, u"--pg"_qs, QString(), u"--empresa"_qs, u"1"_qs, u"--fecha"_qs, u"09/12/2026"_qs}, error);
    ASSERT_TRUE(blank) << error.toStdString();
    expectSame(*blank, parsed("sesiones --pg= --empresa 1 --fecha 09/12/2026"), "--pg=");
    EXPECT_TRUE(blank->usePg);
    EXPECT_EQ(parsed("sesiones --db x --empresa 1 --fecha 09/12/2026").command, THostOptions::Command::Sessions);
}

TEST(CommandLine, WhatACommandDoesNotTakeIsAUsageError)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"report --db a --empresa 1 --fecha 09/12/2026 --todas=sí --pdf h.pdf", "La opción --todas no lleva valor."},
        {"initdb --db a --demo=1", "La opción --demo no lleva valor."},
        {"--version=2", "La opción --version no lleva valor."},
        {"--db", "Falta el valor de la opción --db."},
        {"sesiones --db a --fecha 09/12/2026", "Falta la opción --empresa."},
        {"sesiones --db a --empresa 1", "Falta la opción --fecha."},
        {"sesiones --empresa 1 --fecha 09/12/2026", "Indique la base de datos con --db ARCHIVO o --pg CONEXION."},
        {"sesiones --db a --empresa 1 --fecha 09/12/2026 --pdf h.pdf", "Opción desconocida: --pdf"},
        {"sesiones --db a --empresa 1 --fecha 09/12/2026 --todas", "Opción desconocida: --todas"},
        {"--fecha=09/12/2026", "Opción desconocida: --fecha"},
        {"report --db a --empresa 1 --fecha 09/12/2026 --todas", "Falta la opción --pdf, --carpeta o --imprimir."},
        {"report --db a --empresa 1 --fecha 09/12/2026 --todas --imprimir --pdf d.pdf",
         "Con --imprimir no se indican --pdf ni --carpeta."},
        {"report --db a --empresa 1 --fecha 09/12/2026 --todas --carpeta h --impresora Oficina",
         "La opción --impresora se usa con --imprimir."},
        {"report --db a --empresa 1 --fecha 09/12/2026 --todas --pdf d.pdf --doble-cara",
         "La opción --doble-cara se usa con --imprimir."},
        {"report --db a --empresa 1 --fecha 09/12/2026 --parametro 1 --secuencial 1 --sesion 11 --imprimir "
         "--un-trabajo-por-hoja",
         "La opción --un-trabajo-por-hoja se usa con --todas."},
        {"report --db a --empresa 1 --fecha 09/12/2026 --todas --imprimir=Oficina",
         "La opción --imprimir no lleva valor."},
        {"impresoras --db a", "Opción desconocida: --db"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(ParseCommandLine(words(c.line), error)) << c.line;
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.line;
    }
}

// --copias takes a whole number of copies from 1 to 999, as the print dialog
// does; anything else is named in the message.
TEST(CommandLine, CopiesAreAWholeNumberFromOneTo999)
{
    const char* const base = "report --db a --empresa 1 --fecha 09/12/2026 --todas --imprimir --copias ";
    for (const char* good : {"1", "2", "999", "007"}) {
        const THostOptions o = parsed((std::string(base) + good).c_str());
        EXPECT_EQ(o.copias, QString::fromLatin1(good).toInt()) << good;
        EXPECT_TRUE(o.imprimir);
    }
    for (const char* bad : {"0", "1000", "-1", "2.5", "dos", "1e3", "+2"}) {
        QString error;
        QStringList args = words(base);
        args << QString::fromLatin1(bad);
        EXPECT_FALSE(ParseCommandLine(args, error)) << bad;
        EXPECT_EQ(
            error,
            QStringLiteral("El número de copias «%1» no es válido: indique un número entero de 1 a 999.").arg(bad))
            << bad;
    }
    EXPECT_EQ(parsed("report --db a --empresa 1 --fecha 09/12/2026 --todas --imprimir").copias, 1);
    EXPECT_EQ(parsed("impresoras").command, THostOptions::Command::Printers);
}

TEST(CommandLine, HelpAndVersionAnswerWhereverTheyStand)
{
    EXPECT_EQ(parsed("report --db a --version").command, THostOptions::Command::Version);
    EXPECT_EQ(parsed("sesiones -h").command, THostOptions::Command::Help);
}
