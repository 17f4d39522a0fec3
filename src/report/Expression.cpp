#include "report/Expression.h"

#include "clib/Exceptions.h"
#include "clib/FormatSettings.h"
#include "report/Scanner.h"
#include "report/SimpleHtml.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace zrep {

const QString kMsgSyntax = QStringLiteral("Error de sintaxis en la expresión del reporte «%1»: %2");
const QString kMsgUnknownFunction = QStringLiteral("Función desconocida en el reporte: %1");

struct Expression::Node {
    enum class Kind { Literal, Field, Variable, Property, Line, Call, Add };
    Kind kind = Kind::Literal;
    QVariant literal;
    QString a, b;  // dataset/field, object/property, variable name, function name
    std::vector<std::shared_ptr<const Node>> args;
};

namespace {

using Node = Expression::Node;
using NodePtr = std::shared_ptr<const Node>;

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }

bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

class Parser : public Scanner {
public:
    explicit Parser(const QString& s) : Scanner(s) {}

    NodePtr parseAll()
    {
        NodePtr n = parseSum();
        skipBlanks();
        if (pos_ < s_.size()) fail(QStringLiteral("texto inesperado en la posición %1").arg(pos_ + 1));
        return n;
    }

private:
    [[noreturn]] void fail(const QString& why) const override { throw Exception(kMsgSyntax.arg(s_, why)); }

    QString quoted(QChar q)
    {
        // pos_ is on the opening quote; a doubled quote stands for one.
        QString out;
        ++pos_;
        for (;;) {
            if (pos_ >= s_.size()) fail(QStringLiteral("falta cerrar una cadena"));
            if (s_[pos_] == q) {
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == q) {
                    out += q;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return out;
            }
            out += s_[pos_++];
        }
    }

    QString ident()
    {
        skipBlanks();
        if (pos_ >= s_.size() || !isIdentStart(s_[pos_])) fail(QStringLiteral("se esperaba un nombre"));
        return word();
    }

    NodePtr parseSum()
    {
        NodePtr left = parseTerm();
        while (take(u'+')) {
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Add;
            n->args = {left, parseTerm()};
            left = n;
        }
        return left;
    }

    NodePtr literal(const QVariant& v)
    {
        auto n = std::make_shared<Node>();
        n->literal = v;
        return n;
    }

    // After "Name": a field ("Name."FIELD""), a property (Name.Prop), a call or a variable.
    NodePtr reference(const QString& name, bool inAngles)
    {
        auto n = std::make_shared<Node>();
        skipBlanks();
        if (name.compare(u"LINE", Qt::CaseInsensitive) == 0 && pos_ < s_.size() && s_[pos_] == u'#') {
            ++pos_;
            n->kind = Node::Kind::Line;
            return n;
        }
        if (take(u'.')) {
            skipBlanks();
            n->a = name;
            if (pos_ < s_.size() && s_[pos_] == u'"') {
                n->kind = Node::Kind::Field;
                n->b = quoted(u'"');
            } else {
                n->kind = Node::Kind::Property;
                n->b = ident();
            }
            return n;
        }
        if (!inAngles && take(u'(')) {
            n->kind = Node::Kind::Call;
            n->a = name.toLower();
            static const QStringList kKnown{u"uppercase"_qs, u"lowercase"_qs, u"trim"_qs, u"formatdatetime"_qs};
            if (!kKnown.contains(n->a)) throw Exception(kMsgUnknownFunction.arg(name));
            if (!take(u')')) {
                do n->args.push_back(parseSum());
                while (take(u','));
                expect(u')');
            }
            const size_t want = n->a == u"formatdatetime" ? 2 : 1;
            if (n->args.size() != want) fail(QStringLiteral("número de argumentos de %1").arg(name));
            return n;
        }
        n->kind = Node::Kind::Variable;
        n->a = name;
        return n;
    }

    NodePtr parseTerm()
    {
        skipBlanks();
        if (pos_ >= s_.size()) fail(QStringLiteral("falta un valor"));
        const QChar c = s_[pos_];
        if (c == u'\'') return literal(quoted(u'\''));
        if (c == u'(') {
            ++pos_;
            NodePtr n = parseSum();
            expect(u')');
            return n;
        }
        if (c.isDigit()) {
            const qsizetype start = pos_;
            while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == u'.')) ++pos_;
            bool ok = false;
            const QString t = s_.mid(start, pos_ - start);
            if (t.contains(u'.')) return literal(t.toDouble(&ok));
            return literal(t.toLongLong(&ok));
        }
        if (c == u'<') {
            ++pos_;
            skipBlanks();
            NodePtr n;
            if (pos_ < s_.size() && isIdentStart(s_[pos_])) {
                const qsizetype save = pos_;
                const QString name = ident();
                skipBlanks();
                if (pos_ < s_.size() && (s_[pos_] == u'.' || s_[pos_] == u'>')) {
                    n = reference(name, true);
                } else {
                    pos_ = save;
                }
            }
            if (!n) {
                // A variable whose name holds other characters, such as blanks.
                const qsizetype end = s_.indexOf(u'>', pos_);
                if (end < 0) fail(QStringLiteral("falta «>»"));
                auto v = std::make_shared<Node>();
                v->kind = Node::Kind::Variable;
                v->a = s_.mid(pos_, end - pos_).trimmed();
                pos_ = end;
                n = v;
            }
            expect(u'>');
            return n;
        }
        if (isIdentStart(c)) return reference(ident(), false);
        fail(QStringLiteral("carácter inesperado «%1»").arg(c));
    }
};

QDateTime toDateTime(const ReportValue& v)
{
    const QVariant& x = v.Value;
    if (x.typeId() == QMetaType::QDateTime) return x.toDateTime();
    if (x.typeId() == QMetaType::QDate) return CalendarDateTime(x.toDate());
    QDate d;
    if (TryStrToDate(v.Text, d)) return CalendarDateTime(d);
    return {};
}

ReportValue eval(const Node& n, ExpressionContext& ctx)
{
    switch (n.kind) {
    case Node::Kind::Literal: return ReportValue::FromVariant(n.literal);
    case Node::Kind::Field: return ctx.Field(n.a, n.b);
    case Node::Kind::Variable: return ctx.Variable(n.a);
    case Node::Kind::Property: return ctx.Property(n.a, n.b);
    case Node::Kind::Line: return ReportValue::FromVariant(ctx.Line());
    case Node::Kind::Add: {
        const ReportValue l = eval(*n.args[0], ctx), r = eval(*n.args[1], ctx);
        if (isNumeric(l.Value) && isNumeric(r.Value))
            return ReportValue::FromVariant(l.Value.toDouble() + r.Value.toDouble());
        return ReportValue::FromText(l.Text + r.Text);
    }
    case Node::Kind::Call: {
        if (n.a == u"formatdatetime") {
            const QString format = eval(*n.args[0], ctx).Text;
            const QDateTime dt = toDateTime(eval(*n.args[1], ctx));
            // A missing date prints nothing rather than a date of year zero.
            return ReportValue::FromText(dt.isValid() ? FormatDateTime(format, dt) : QString());
        }
        const QString t = eval(*n.args[0], ctx).Text;
        // Full Unicode case mapping: accented letters change too ("Peña" -> "PEÑA").
        if (n.a == u"uppercase") return ReportValue::FromText(t.toUpper());
        if (n.a == u"lowercase") return ReportValue::FromText(t.toLower());
        return ReportValue::FromText(t.trimmed());
    }
    }
    return {};
}

}  // namespace

QString ValueToText(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e18) return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDate: return DateToStr(v.toDate());
    case QMetaType::QDateTime: return DateTimeToStr(v.toDateTime());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray: return QString();
    default: return v.toString();
    }
}

ReportValue ReportValue::FromVariant(const QVariant& v) { return {v, ValueToText(v)}; }

Expression Expression::Parse(const QString& source)
{
    Expression e;
    e.source_ = source;
    e.root_ = Parser(source).parseAll();
    return e;
}

ReportValue Expression::Evaluate(ExpressionContext& ctx) const { return eval(*root_, ctx); }

TextTemplate TextTemplate::Parse(const QString& text)
{
    TextTemplate t;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'[') {
            literal += text[i++];
            continue;
        }
        // Find the matching ']', skipping brackets and quotes inside the expression.
        int depth = 0;
        qsizetype j = i;
        QChar quote;
        for (; j < text.size(); ++j) {
            const QChar c = text[j];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"') quote = c;
            else if (c == u'[')
                ++depth;
            else if (c == u']' && --depth == 0)
                break;
        }
        if (j >= text.size()) {
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty()) t.pieces_.push_back({literal, std::nullopt});
        literal.clear();
        t.pieces_.push_back({QString(), Expression::Parse(text.mid(i + 1, j - i - 1))});
        i = j + 1;
    }
    if (!literal.isEmpty()) t.pieces_.push_back({literal, std::nullopt});
    return t;
}

QString TextTemplate::Expand(ExpressionContext& ctx, bool html) const
{
    QString out;
    for (const Piece& p : pieces_) {
        if (!p.Expr) {
            out += p.Literal;
            continue;
        }
        const QString v = p.Expr->Evaluate(ctx).Text;
        out += html ? SimpleHtml::Escape(v) : v;
    }
    return out;
}

bool TextTemplate::IsConstant() const
{
    for (const Piece& p : pieces_)
        if (p.Expr) return false;
    return true;
}

}  // namespace zrep
