// Expressions and the script, evaluated against a small table of values.
#include "report/Expression.h"
#include "clib/Exceptions.h"
#include "report/ReportScript.h"
#include "report/SimpleHtml.h"

#include <QDate>
#include <QHash>
#include <gtest/gtest.h>

using namespace zrep;

namespace {

class Values : public ScriptContext {
public:
    QHash<QString, QVariant> vars{{u"gStHorInic"_qs, u"08:00"_qs},
                                  {u"gStHorFina"_qs, u"10:30"_qs},
                                  {u"gDtFecSesi"_qs, QDate(2026, 12, 18)},
                                  {u"gDtJulio"_qs, QDateTime(QDate(2016, 7, 1), QTime(0, 0))},
                                  {u"gNumero"_qs, 1023456789.0}};
    QHash<QString, ReportValue> fields{{u"QryFdDplin.IDE_NTIF"_qs, {1023456789.0, u"1023456789"_qs}},
                                       {u"QryFdDplse.DtfNmbResp"_qs, {u"Peña Núñez"_qs, u"Peña Núñez"_qs}}};
    QHash<QString, ReportValue> props;
    int line = 3;

    ReportValue Field(const QString& ds, const QString& f) override { return fields.value(ds + u'.' + f); }
    ReportValue Variable(const QString& n) override { return ReportValue::FromVariant(vars.value(n)); }
    ReportValue Property(const QString& o, const QString& p) override { return props.value(o + u'.' + p); }
    void SetProperty(const QString& o, const QString& p, const ReportValue& v) override { props[o + u'.' + p] = v; }
    int Line() override { return line; }
};

}  // namespace

TEST(ReportExpressions, TextsExpandTheirBracketedExpressions)
{
    struct Case {
        const char* text;
        const char* expected;
        const char* why;
    };
    const Case cases[] = {
        {"[QryFdDplin.\"IDE_NTIF\"]", "1023456789", "a float identification prints all its digits"},
        {"[gNumero]", "1023456789", "so does a number given as a variable"},
        {"[Uppercase(<QryFdDplse.\"DtfNmbResp\">)]", "PEÑA NÚÑEZ", "capitals of accented letters"},
        {"[FormatDateTime('YYYY MMMM DD',<gDtFecSesi>)]", "2026 diciembre 18", "year, month name, two-digit day"},
        {"[Uppercase(FormatDateTime('YYYY MMMM DD',<gDtJulio>))]", "2016 JULIO 01", "the example of the sheet"},
        {"[FormatDateTime('YYYY MMMM DD',<gSinFecha>)]", "", "no date prints nothing"},
        {"Fila [LINE#] de [ LINE# ]", "Fila 3 de 3", "running number, blanks allowed"},
        {"['De ' + <gStHorInic> + ' Hasta ' + <gStHorFina>]", "De 08:00 Hasta 10:30", "joined texts"},
        {"['It''s']", "It's", "a doubled quote"},
        {"[1 + 2]", "3", "numbers add"},
        {"a [ b", "a [ b", "an unclosed bracket is text"},
        {"[gNoDefinida]", "", "an empty variable prints nothing"},
        {"[Trim('  x  ')][Lowercase('ÁB')]", "xáb", "other functions"},
    };
    for (const Case& c : cases) {
        Values ctx;
        EXPECT_EQ(TextTemplate::Parse(QString::fromUtf8(c.text)).Expand(ctx, false), QString::fromUtf8(c.expected))
            << c.why;
    }
}

TEST(ReportExpressions, HtmlTextsEscapeTheirValues)
{
    Values ctx;
    ctx.vars[u"gStObsErva"_qs] = u"<b>no</b> & más"_qs;
    const QString html = TextTemplate::Parse(u"<b>Observaciones:</b> [gStObsErva]"_qs).Expand(ctx, true);
    EXPECT_EQ(SimpleHtml::ToPlainText(html), u"Observaciones: <b>no</b> & más"_qs);
    EXPECT_EQ(SimpleHtml::ToPangoMarkup(html), u"<b>Observaciones:</b> &lt;b&gt;no&lt;/b&gt; &amp; más"_qs);
    EXPECT_EQ(SimpleHtml::ToPangoMarkup(u"<b>a<i>b</b>c"_qs), u"<b>a<i>b</i></b><i>c</i>"_qs) << "overlapping tags";
    EXPECT_EQ(SimpleHtml::ToPangoMarkup(u"</u>x<span>"_qs), u"x&lt;span&gt;"_qs) << "unknown and unopened tags";
}

TEST(ReportExpressions, MalformedExpressionsAreReportedInSpanish)
{
    for (const char* bad :
         {"[Uppercase(]", "[Desconocida(1)]", "[Uppercase('x']", "[<gStHorInic]", "[FormatDateTime('x')]"}) {
        try {
            TextTemplate::Parse(QString::fromUtf8(bad));
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(u"expresión"_qs) || e.Message().contains(u"Función"_qs)) << bad;
        }
    }
}

TEST(ReportScript, ProceduresAssignExpressionsToProperties)
{
    const ReportScript script = ReportScript::Parse(
        u"{ horario }\nprocedure GroupHeader1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
        "  MmoHorario.Text := 'De ' + <gStHorInic> + ' Hasta ' + <gStHorFina>; // texto\nend;\n\n"
        "procedure DetailData1OnAfterCalcHeight(Sender: TfrxComponent);\nbegin\n"
        "  Memo32.Height := DetailData1.Height;\n  (* ; *) SysMemo1.Height := DetailData1.Height;\nend;\n\nbegin\n\nend."_qs);
    Values ctx;
    script.Run(u"GroupHeader1OnBeforePrint"_qs, ctx);
    EXPECT_EQ(ctx.props.value(u"MmoHorario.Text"_qs).Text, u"De 08:00 Hasta 10:30"_qs);
    ctx.props[u"DetailData1.Height"_qs] = ReportValue::FromVariant(7.5);
    script.Run(u"detaildata1onaftercalcheight"_qs, ctx);
    EXPECT_EQ(ctx.props.value(u"Memo32.Height"_qs).Value.toDouble(), 7.5);
    EXPECT_EQ(ctx.props.value(u"SysMemo1.Height"_qs).Value.toDouble(), 7.5);
    EXPECT_THROW(script.Run(u"Otro"_qs, ctx), Exception);
}

TEST(ReportScript, SyntaxErrorsNameTheirLine)
{
    struct Case {
        const char* source;
        const char* line;
    };
    const Case cases[] = {
        {"procedure P;\nbegin\n  Memo1.Text = 'x';\nend;\nbegin end.", "línea 3"},
        {"procedure P;\nbegin\n  Memo1.Text := 'x'\nend;", "línea"},
        {"begin\nend", "línea 2"},
        {"x := 1;", "línea 1"},
    };
    for (const Case& c : cases) {
        try {
            ReportScript::Parse(QString::fromUtf8(c.source));
            ADD_FAILURE() << c.source;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(u"Error en el guion del reporte"_qs)) << e.what();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.line))) << e.what();
        }
    }
}
