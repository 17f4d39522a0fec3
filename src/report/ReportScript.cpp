#include "report/ReportScript.h"

#include "clib/Exceptions.h"
#include "report/Scanner.h"

namespace zrep {
namespace {

const QString kMsgScript = QStringLiteral("Error en el guion del reporte, línea %1: %2");
const QString kMsgNoProcedure = QStringLiteral("El guion del reporte no tiene el procedimiento %1");

// Blanks out comments, keeping line breaks so that line numbers stay right.
QString stripComments(const QString& s)
{
    QString out = s;
    QChar quote;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'') {
            quote = c;
            continue;
        }
        qsizetype end = -1;
        if (c == u'{') end = out.indexOf(u'}', i) + 1;
        else if (c == u'(' && i + 1 < out.size() && out[i + 1] == u'*')
            end = out.indexOf(u"*)", i) + 2;
        else if (c == u'/' && i + 1 < out.size() && out[i + 1] == u'/')
            end = out.indexOf(u'\n', i);
        else
            continue;
        if (end <= 0) end = out.size();
        for (qsizetype k = i; k < end; ++k)
            if (out[k] != u'\n') out[k] = u' ';
        i = end - 1;
    }
    return out;
}

class ScriptParser : public Scanner {
public:
    explicit ScriptParser(const QString& s) : Scanner(s) {}

    [[noreturn]] void fail(const QString& why) const override
    {
        const int line = int(s_.left(pos_).count(u'\n')) + 1;
        throw Exception(kMsgScript.arg(line).arg(why));
    }
    bool keyword(const char16_t* kw)
    {
        const qsizetype save = pos_;
        if (word().compare(QString::fromUtf16(kw), Qt::CaseInsensitive) == 0) return true;
        pos_ = save;
        return false;
    }
    // Passes over a procedure's parameter list, up to its ')'.
    void skipParameters()
    {
        while (!atEnd() && !take(u')')) ++pos_;
    }
    // The text up to the ';' that ends a statement, outside quotes.
    QString untilSemicolon()
    {
        QChar quote;
        const qsizetype start = pos_;
        for (; pos_ < s_.size(); ++pos_) {
            const QChar c = s_[pos_];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
            } else if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u';') {
                return s_.mid(start, pos_++ - start);
            }
        }
        fail(QStringLiteral("falta «;»"));
    }

    template<class Stmt> std::vector<Stmt> block()
    {
        std::vector<Stmt> out;
        for (;;) {
            if (atEnd()) fail(QStringLiteral("falta «end»"));
            if (keyword(u"end")) return out;
            const QString object = word();
            if (object.isEmpty() || !take(u'.')) fail(QStringLiteral("se esperaba Objeto.Propiedad"));
            const QString property = word();
            if (property.isEmpty()) fail(QStringLiteral("falta la propiedad de %1").arg(object));
            skipBlanks();
            if (s_.mid(pos_, 2) != u":=") fail(QStringLiteral("se esperaba «:=»"));
            pos_ += 2;
            const QString expr = untilSemicolon();
            try {
                out.push_back({object, property, Expression::Parse(expr.trimmed())});
            } catch (const Exception& e) {
                fail(e.Message());
            }
        }
    }
};

}  // namespace

ReportScript ReportScript::Parse(const QString& source)
{
    ReportScript script;
    const QString text = stripComments(source);
    ScriptParser p(text);
    while (!p.atEnd()) {
        if (p.keyword(u"procedure")) {
            const QString name = p.word();
            if (name.isEmpty()) p.fail(QStringLiteral("falta el nombre del procedimiento"));
            if (p.take(u'(')) p.skipParameters();
            p.expect(u';');
            if (!p.keyword(u"begin")) p.fail(QStringLiteral("se esperaba «begin»"));
            script.procedures_.insert(name.toLower(), p.block<Statement>());
            p.expect(u';');
        } else if (p.keyword(u"begin")) {
            script.main_ = p.block<Statement>();
            p.expect(u'.');
            if (!p.atEnd()) p.fail(QStringLiteral("texto después de «end.»"));
        } else {
            p.fail(QStringLiteral("se esperaba «procedure» o «begin»"));
        }
    }
    return script;
}

bool ReportScript::HasProcedure(const QString& name) const { return procedures_.contains(name.toLower()); }

void ReportScript::Run(const QString& name, ScriptContext& ctx) const
{
    const auto it = procedures_.constFind(name.toLower());
    if (it == procedures_.constEnd()) throw Exception(kMsgNoProcedure.arg(name));
    for (const Statement& s : *it) ctx.SetProperty(s.Object, s.Property, s.Value.Evaluate(ctx));
}

}  // namespace zrep
