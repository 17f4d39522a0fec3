// The structure of the sheets zhost writes, read back from the files as a
// screen reader or an extraction in structure order reads them, and checked
// against the Matterhorn conditions. Demo data: on 9 December 2026 company 1
// has sessions 21 (120 attendees, three pages), 32 (10) and 41 (8).
#include "setup/DatabaseSetup.h"
#include "support/FaultSupport.h"
#include "support/TaggedPdf.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kTitle = QStringLiteral("Reporte Firma de Asistencia de la Actividad Académica por Sesión");

QStringList road(const QString& db, const QStringList& tail)
{
    return QStringList{u"report"_qs, u"--db"_qs, db, u"--empresa"_qs, u"1"_qs, u"--fecha"_qs, u"09/12/2026"_qs} + tail;
}

TaggedPdf read(const QString& pdf)
{
    TaggedPdf t;
    QString error;
    EXPECT_TRUE(t.Read(pdf, &error)) << error.toStdString();
    return t;
}

// What pdfinfo and qpdf say of the file: tagged, and whole.
void expectTaggedAndWhole(const QString& pdf)
{
    const ProcessOutcome info = RunProcess(u"pdfinfo"_qs, {pdf});
    EXPECT_TRUE(info.out.contains(QRegularExpression(u"Tagged:\\s+yes"_qs))) << info.out.toStdString();
    const ProcessOutcome check = RunProcess(u"qpdf"_qs, {u"--check"_qs, pdf});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
}

void expectCatalog(const TaggedPdf& t)
{
    EXPECT_TRUE(t.Marked);
    EXPECT_EQ(t.Lang.toStdString(), "es-ES");
    EXPECT_TRUE(t.DisplayDocTitle);
    EXPECT_EQ(t.Title.toStdString(), kTitle.toStdString());
}

QStringList words(const QString& text)
{
    QStringList w = text.split(QRegularExpression(u"\\s+"_qs), Qt::SkipEmptyParts);
    std::sort(w.begin(), w.end());
    return w;
}

// The data rows of every table of `e`, by the running number in their first
// cell; -1 for a row that is not six data cells as wide as the headings.
std::vector<int> rowNumbers(const PdfElement& e)
{
    std::vector<int> out;
    for (const PdfElement* table : e.All(u"Table"_qs)) {
        EXPECT_EQ(table->Kids.at(0).KidTypes().toStdString(), "TH TH TH TH TH")
            << "each table opens with its header row";
        for (std::size_t i = 1; i < table->Kids.size(); ++i) {
            const PdfElement& tr = table->Kids[i];
            out.push_back(tr.KidTypes() == u"TD TD TD TD TD TD" && tr.Columns() == table->Kids.at(0).Columns()
                              ? tr.Kids[0].Text.toInt()
                              : -1);
        }
    }
    return out;
}

std::vector<int> oneTo(int n)
{
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i) v[i] = i + 1;
    return v;
}

}  // namespace

TEST(TaggedSheet, TheSheetReadsTopToBottomWithHeadingsParagraphsAndTheAttendeeTable)
{
    const QString db = DemoCopy();
    const QString pdf = TempPath(u"hoja-41.pdf"_qs);
    const ProcessOutcome r = Zhost(road(db,
                                        {u"--parametro"_qs, u"2"_qs, u"--secuencial"_qs, u"1"_qs, u"--sesion"_qs,
                                         u"41"_qs, u"--hora-inicial"_qs, u"13:00"_qs, u"--hora-final"_qs, u"17:00"_qs,
                                         u"--observaciones"_qs, u"Traer carné."_qs, u"--pdf"_qs, pdf}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    expectTaggedAndWhole(pdf);
    const TaggedPdf t = read(pdf);
    expectCatalog(t);
    ASSERT_EQ(t.Root.KidTypes().toStdString(), "Document");
    const PdfElement& doc = t.Root.Kids[0];
    EXPECT_EQ(doc.KidTypes().toStdString(),
              "Figure H1 Figure P "              // the logos beside the title, the form number
              "H2 P P P P "                      // the trainer
              "H2 P P P P P P P P P P P P P P "  // the training
              "H2 Table "                        // the attendees
              "H2 P P P P P P P P P");           // the coordinator, the observations

    const QStringList head{u"Logotipo de la empresa"_qs,
                           kTitle,
                           u"Formación y Desarrollo"_qs,
                           u"1722"_qs,
                           u"Datos del Docente"_qs,
                           u"18. Número de Identificación"_qs,
                           u"Apellidos y Nombres"_qs,
                           u"91222333"_qs,
                           u"Íñiguez Mora Raúl Andrés"_qs,
                           u"Información de la capacitación"_qs,
                           u"24. Actividad académica"_qs,
                           u"104"_qs,
                           u"BUENAS PRÁCTICAS DE MANUFACTURA"_qs,
                           u"25. Sesión"_qs,
                           u"41"_qs,
                           u"BUENAS PRÁCTICAS DE MANUFACTURA EN PLANTA"_qs,
                           u"26. Lugar"_qs,
                           u"PLANTA DE ENVASADO, ZONA INDUSTRIAL"_qs,
                           u"27. Dependencia responsable"_qs,
                           u"Cód."_qs,
                           u"28. Horario"_qs,
                           u"ÁREA DE TALENTO HUMANO"_qs,
                           u"120"_qs,
                           u"De 13:00 Hasta 17:00"_qs,
                           u"Participantes"_qs,
                           u"30. Apellidos y Nombres"_qs,
                           u"31. No. Identificación"_qs,
                           u"32. Dependencia"_qs,
                           u"33. Firmas"_qs,
                           u"1"_qs,
                           u"Acuña Acuña Fabio"_qs,
                           u"1110406007"_qs,
                           u"DIRECCIÓN GENERAL"_qs,
                           u"ÁREA AGRÍCOLA"_qs};
    const QStringList foot{u"8"_qs,
                           u"Valencia Ruiz Gloria Inés"_qs,
                           u"1110400000"_qs,
                           u"ÁREA AGRÍCOLA"_qs,
                           u"SECCIÓN CULTIVOS"_qs,
                           u"Firma del coordinador"_qs,
                           u"984  Apellidos y Nombres"_qs,
                           u"QUIÑONES ACUÑA HERNÁN DARÍO"_qs,
                           u"Año"_qs,
                           u"Mes"_qs,
                           u"Día"_qs,
                           u"985  Cargo"_qs,
                           u"GERENTE DE TALENTO HUMANO"_qs,
                           u"Fecha 2026 DICIEMBRE 09"_qs,
                           u"Observaciones: Traer carné."_qs};
    const QStringList order = t.ReadingOrder();
    EXPECT_EQ(order.mid(0, head.size()).join(u'|').toStdString(), head.join(u'|').toStdString());
    EXPECT_EQ(order.mid(order.size() - foot.size()).join(u'|').toStdString(), foot.join(u'|').toStdString());
    // Every word on the page is in the structure, and nothing else but the
    // logos' descriptions.
    EXPECT_EQ(words(order.join(u' ')), words(PdfText(pdf) + u" Logotipo de la empresa Formación y Desarrollo"_qs));
    EXPECT_TRUE(MeetsPdfUa(pdf));

    const auto tables = doc.All(u"Table"_qs);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->Kids[0].AllText().toStdString(),
              "30. Apellidos y Nombres 31. No. Identificación 32. Dependencia 33. Firmas");
    EXPECT_EQ(rowNumbers(doc), oneTo(8));
}

TEST(TaggedSheet, TheDayBatchWritesEverySheetTaggedInOneFileOrEach)
{
    const QString db = DemoCopy();
    const QString day = TempPath(u"dia.pdf"_qs);
    ProcessOutcome r = Zhost(road(db, {u"--todas"_qs, u"--pdf"_qs, day}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    expectTaggedAndWhole(day);
    EXPECT_TRUE(MeetsPdfUa(day));
    TaggedPdf t = read(day);
    expectCatalog(t);
    ASSERT_EQ(t.Root.KidTypes().toStdString(), "Document");
    EXPECT_EQ(t.Root.All(u"H1"_qs).size(), 3u)
        << "the page header of each sheet's first page; where it repeats, it is an artifact";
    std::vector<int> rows = oneTo(120);
    for (int n : {10, 8})
        for (int i = 1; i <= n; ++i) rows.push_back(i);
    EXPECT_EQ(rowNumbers(t.Root), rows) << "one row per attendee, sheet after sheet";

    const QString dir = TempPath(u"hojas-etiquetadas"_qs);
    r = Zhost(road(db, {u"--todas"_qs, u"--carpeta"_qs, dir}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const struct {
        const char* file;
        int attendees, pages;
    } sheets[] = {
        {"curso-102_plan-1-2_sesion-21.pdf", 120, 3},
        {"curso-103_plan-1-3_sesion-32.pdf", 10, 1},
        {"curso-104_plan-2-1_sesion-41.pdf", 8, 1},
    };
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.file);
        const QString pdf = QDir(dir).filePath(QString::fromLatin1(s.file));
        expectTaggedAndWhole(pdf);
        EXPECT_TRUE(MeetsPdfUa(pdf));
        t = read(pdf);
        expectCatalog(t);
        EXPECT_EQ(t.Root.All(u"Table"_qs).size(), std::size_t(s.pages)) << "a table on every page of the list";
        EXPECT_EQ(rowNumbers(t.Root), oneTo(s.attendees));
    }
}

// A list of 140 attendees over three pages, and the demonstration session's
// sheet: each meets every checked condition, and a reader meets the page
// header and the session block once, each page's table with its header row.
TEST(TaggedSheet, LongAndDemonstrationSheetsMeetTheCheckedConditions)
{
    const QString synthetic = TempPath(u"sintetica-140.sqlite"_qs);
    TConnectionParams p;
    p.Protocol = u"SQLITE"_qs;
    p.Server = synthetic;
    const TSessionRef s = GenerateSynthetic(p, 140);
    const struct {
        const char* why;
        QString db;
        QStringList session;
        int attendees, pages;
    } cases[] = {
        {"140 attendees",
         synthetic,
         {u"--empresa"_qs, QString::number(s.Empresa), u"--fecha"_qs, s.Fecha.toString(u"dd/MM/yyyy"_qs),
          u"--parametro"_qs, QString::number(s.Parametro), u"--secuencial"_qs, QString::number(s.Secuencial),
          u"--sesion"_qs, QString::number(s.Sesion)},
         140,
         3},
        // As scripts/demo-session.sh names it for ./run.sh.
        {"the demonstration session",
         DemoCopy(),
         {u"--empresa"_qs, u"1"_qs, u"--fecha"_qs, u"16/12/2026"_qs, u"--parametro"_qs, u"1"_qs, u"--secuencial"_qs,
          u"1"_qs, u"--sesion"_qs, u"11"_qs},
         20,
         1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString pdf = TempPath(QStringLiteral("hoja-%1.pdf").arg(++n));
        const ProcessOutcome r =
            Zhost(QStringList{u"report"_qs, u"--db"_qs, c.db} + c.session + QStringList{u"--pdf"_qs, pdf});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        expectTaggedAndWhole(pdf);
        EXPECT_TRUE(MeetsPdfUa(pdf));
        const TaggedPdf t = read(pdf);
        expectCatalog(t);
        EXPECT_EQ(t.Root.All(u"Table"_qs).size(), std::size_t(c.pages)) << "a table on every page";
        EXPECT_EQ(rowNumbers(t.Root), oneTo(c.attendees));
        const QStringList order = t.ReadingOrder();
        EXPECT_EQ(order.count(kTitle), 1) << "the page header is read once";
        EXPECT_EQ(order.count(u"Datos del Docente"_qs), 1) << "and so is the session block";
        EXPECT_EQ(PdfText(pdf).count(u"Datos del Docente"_qs), c.pages) << "though every page shows them";
    }
}
