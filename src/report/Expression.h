#pragma once
// Expressions of report texts and script statements.
//
//   'text'                string literal ('' inside stands for one quote)
//   123, 1.5              numbers
//   <Dataset."FIELD">     a field of a report dataset, by its user name
//   Dataset."FIELD"       the same, the form used inside brackets
//   <name>, name          a report variable (asked through the value request)
//   Object.Property       a view or band property (script statements)
//   LINE#                 running number of the current data row, from 1
//   Uppercase(x), Lowercase(x), Trim(x), FormatDateTime(format, date)
//   a + b                 sum of two numbers, else the joined texts
//
// Parsing raises Exception with a Spanish message; evaluation asks the context.
#include "clib/Export.h"
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace zrep {

// A value and the text it prints as (a field's own text conversion, so a
// float identification prints all its digits and never an exponent).
struct ZAFREL_GNPROCE_EXPORT ReportValue {
    QVariant Value;
    QString Text;
    static ReportValue FromVariant(const QVariant& v);
    static ReportValue FromText(const QString& t) { return {t, t}; }
};

// The engine's text of a value that carries no field: numbers in plain
// digits, dates in the short date format, null as empty text.
QString ValueToText(const QVariant& v);

class ExpressionContext {
public:
    virtual ~ExpressionContext() = default;
    virtual ReportValue Field(const QString& dataSet, const QString& field) = 0;
    virtual ReportValue Variable(const QString& name) = 0;
    virtual ReportValue Property(const QString& object, const QString& property) = 0;
    virtual int Line() = 0;
};

class Expression {
public:
    struct Node;
    static Expression Parse(const QString& source);
    ReportValue Evaluate(ExpressionContext& ctx) const;
    const QString& Source() const { return source_; }

private:
    QString source_;
    std::shared_ptr<const Node> root_;
};

// A view's text: literal pieces and [expressions]. A '[' without its closing
// ']' is literal text.
class ZAFREL_GNPROCE_EXPORT TextTemplate {
public:
    static TextTemplate Parse(const QString& text);
    // With `html`, the values placed into the text are escaped, so that a value
    // holding '<' or '&' prints as typed and cannot open a tag.
    QString Expand(ExpressionContext& ctx, bool html) const;
    bool IsConstant() const;

private:
    struct Piece {
        QString Literal;
        std::optional<Expression> Expr;
    };
    std::vector<Piece> pieces_;
};

}  // namespace zrep
