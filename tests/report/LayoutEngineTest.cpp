// The layout engine on its own: a small template over rows in memory.
#include "report/LayoutEngine.h"
#include "clib/Exceptions.h"
#include "report/MemoryRowSource.h"
#include "report/PaintMetrics.h"
#include "report/TemplateLoader.h"

#include <gtest/gtest.h>

using namespace zrep;

namespace {

// A 100 mm page with 10 mm margins: 80 mm for a 10 mm page header and
// 10 mm rows, so seven rows fill a page; the footer is 10 mm too.
const char* kTemplate = R"({
  "page": {"width": 100, "height": 100, "margins": {"left": 10, "right": 10, "top": 10, "bottom": 10}},
  "variables": [{"category": " Prueba", "names": ["gTitulo"]}],
  "bands": [
    {"name": "Cabeza", "type": "PageHeader", "height": 10,
     "views": [{"name": "Titulo", "left": 0, "top": 0, "width": 80, "height": 10, "text": "[gTitulo]"}]},
    {"name": "Maestro", "type": "MasterData", "height": 0, "dataSet": "M"},
    {"name": "Fila", "type": "DetailData", "height": 10, "dataSet": "D",
     "views": [{"name": "Valor", "left": 0, "top": 0, "width": 80, "height": 10, "text": "[LINE#] [D.\"N\"]"}]},
    {"name": "Pie", "type": "Footer", "height": 10,
     "views": [{"name": "Total", "left": 0, "top": 0, "width": 80, "height": 10, "text": "fin"}]}
  ]
})";

struct Pages {
    std::vector<int> rows;
    int footerPage = 0;
};

Pages layOut(int rows, const LayoutEngine::VariableFn& vars = {})
{
    const ReportTemplate tpl = TemplateLoader::Parse(kTemplate, QString());
    const ReportScript script = ReportScript::Parse(tpl.Script);
    MemoryRowSource master(u"M"_qs, {u"K"_qs}, {{1}});
    MemoryRowSource detail(u"D"_qs, {u"N"_qs});
    for (int i = 0; i < rows; ++i) detail.AddRow({QVariant(i * 1.0)});
    PaintMetrics metrics;
    LayoutEngine engine(tpl, script, metrics);
    engine.AddSource(u"M"_qs, &master);
    engine.AddSource(u"D"_qs, &detail);
    engine.Variables = vars;
    const PreparedReport r = engine.Run();
    Pages out;
    for (int p = 0; p < r.PageCount(); ++p) {
        int n = 0;
        for (const PreparedView& v : r.Pages[p].Views) {
            if (v.Name == u"Valor") ++n;
            if (v.Name == u"Total") out.footerPage = p + 1;
        }
        out.rows.push_back(n);
    }
    return out;
}

}  // namespace

TEST(LayoutEngine, RowsAndFooterBreakAtTheBottomMargin)
{
    struct Case {
        int rows;
        std::vector<int> perPage;
        int footerPage;
        const char* why;
    };
    const Case cases[] = {
        {0, {0}, 0, "no rows: no footer"},
        {6, {6}, 1, "six rows and the footer fill the page exactly"},
        {7, {7, 0}, 2, "seven rows fill it; the footer moves on"},
        {8, {7, 1}, 2, "the eighth row opens page 2"},
        {14, {7, 7, 0}, 3, "two full pages"},
    };
    for (const Case& c : cases) {
        const Pages p = layOut(c.rows);
        EXPECT_EQ(p.rows, c.perPage) << c.why;
        EXPECT_EQ(p.footerPage, c.footerPage) << c.why;
    }
}

TEST(LayoutEngine, VariablesComeFromTheRequestOrTheirDefinition)
{
    const ReportTemplate tpl = TemplateLoader::Parse(kTemplate, QString());
    EXPECT_NO_THROW(layOut(1)) << "a declared variable nobody answers prints empty";
    EXPECT_NO_THROW(layOut(1, [](const QString&) { return ReportValue::FromText(u"Título"_qs); }));

    ReportTemplate broken = tpl;
    broken.Bands[0].Views[0].Text = u"[gNoDeclarada]"_qs;
    const ReportScript script;
    PaintMetrics metrics;
    LayoutEngine engine(broken, script, metrics);
    MemoryRowSource m(u"M"_qs, {u"K"_qs}), d(u"D"_qs, {u"N"_qs});
    engine.AddSource(u"M"_qs, &m);
    engine.AddSource(u"D"_qs, &d);
    try {
        engine.Run();
        ADD_FAILURE() << "an undeclared, unanswered variable";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"El reporte no tiene la variable 'gNoDeclarada'"_qs);
    }
    LayoutEngine noSources(tpl, script, metrics);
    EXPECT_THROW(noSources.Run(), Exception) << "a band's dataset that was never added";
}
