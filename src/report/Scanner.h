#pragma once
// The scanner the engine's two small parsers share (the expressions,
// Expression.cpp, and the template's script, ReportScript.cpp): a position in
// one text, blank skipping, a character taken or expected, and words. How a
// failure is told is each parser's own: one names the expression, the other
// the script's line.
#include <QString>

namespace zrep {

class Scanner {
public:
    explicit Scanner(const QString& text) : s_(text) {}
    virtual ~Scanner() = default;

    // Raises Exception with the parser's message for `why` at the position.
    [[noreturn]] virtual void fail(const QString& why) const = 0;

    void skipBlanks()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_;
    }
    // Whether nothing but blanks is left.
    bool atEnd()
    {
        skipBlanks();
        return pos_ >= s_.size();
    }
    // Takes `c` when it comes next after blanks.
    bool take(QChar c)
    {
        skipBlanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void expect(QChar c)
    {
        if (!take(c)) fail(QStringLiteral("se esperaba «%1»").arg(c));
    }
    // The letters, digits and underscores that come next after blanks; empty
    // when none does.
    QString word()
    {
        skipBlanks();
        const qsizetype start = pos_;
        while (pos_ < s_.size() && (s_[pos_].isLetterOrNumber() || s_[pos_] == u'_')) ++pos_;
        return s_.mid(start, pos_ - start);
    }

protected:
    const QString& s_;
    qsizetype pos_ = 0;
};

}  // namespace zrep
