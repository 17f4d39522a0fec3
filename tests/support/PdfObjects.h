#pragma once
// The pieces both readers of a PDF in the tests use (TaggedPdf.cpp, the
// structure; Matterhorn.cpp, the checks): qpdf's JSON of the file, a
// font's ToUnicode map and a parser of content streams.
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace pdfparts {

// qpdf's JSON (version 2): "obj:N G R" -> {"value": ...} or {"stream":
// {"dict": ..., "data": base64}}; a reference is the text "N G R", a name
// "/Name", a text string "u:text".
class Objects {
public:
    explicit Objects(QJsonObject all) : all_(std::move(all)) {}

    static bool IsRef(const QJsonValue& v)
    {
        static const QRegularExpression kRef(QStringLiteral("^\\d+ \\d+ R$"));
        return v.isString() && kRef.match(v.toString()).hasMatch();
    }

    QJsonValue Resolve(const QJsonValue& v) const
    {
        if (!IsRef(v)) return v;
        const QJsonObject o = all_.value(QStringLiteral("obj:") + v.toString()).toObject();
        return o.contains(u"value") ? o.value(u"value") : o.value(u"stream").toObject().value(u"dict");
    }
    QJsonObject Dict(const QJsonValue& v) const { return Resolve(v).toObject(); }
    QByteArray Data(const QJsonValue& ref) const
    {
        const QJsonObject s =
            all_.value(QStringLiteral("obj:") + ref.toString()).toObject().value(u"stream").toObject();
        return QByteArray::fromBase64(s.value(u"data").toString().toLatin1());
    }
    QJsonObject Trailer() const { return all_.value(u"trailer").toObject().value(u"value").toObject(); }
    bool IsStream(const QJsonValue& ref) const
    {
        return IsRef(ref) && all_.value(QStringLiteral("obj:") + ref.toString()).toObject().contains(u"stream");
    }

private:
    QJsonObject all_;
};

inline QString text(const QJsonValue& v)
{
    const QString s = v.toString();
    return s.startsWith(u"u:") ? s.mid(2) : s;
}

inline QString utf16(const QByteArray& hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    QString s;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        s += QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
    return s;
}

// A font's ToUnicode map: code width and code -> text.
struct CMap {
    int Bytes = 1;
    QHash<uint, QString> Text;

    static CMap Parse(const QByteArray& src)
    {
        CMap m;
        static const QRegularExpression kHex(QStringLiteral("<([0-9a-fA-F]*)>"));
        const QString s = QString::fromLatin1(src);
        auto section = [&s](const QString& name, const std::function<void(const QString&)>& take) {
            qsizetype at = 0;
            while ((at = s.indexOf(QStringLiteral("begin") + name, at)) >= 0) {
                const qsizetype end = s.indexOf(QStringLiteral("end") + name, at);
                if (end < 0) break;
                take(s.mid(at, end - at));
                at = end;
            }
        };
        section(u"codespacerange"_qs, [&](const QString& body) {
            const auto it = kHex.globalMatch(body);
            if (it.hasNext()) m.Bytes = std::max(1, int(it.peekNext().captured(1).size() / 2));
        });
        section(u"bfchar"_qs, [&](const QString& body) {
            QStringList h;
            for (auto it = kHex.globalMatch(body); it.hasNext();) h << it.next().captured(1);
            for (qsizetype i = 0; i + 1 < h.size(); i += 2)
                m.Text.insert(h[i].toUInt(nullptr, 16), utf16(h[i + 1].toLatin1()));
        });
        section(u"bfrange"_qs, [&](const QString& body) {
            static const QRegularExpression kRange(
                QStringLiteral("<([0-9a-fA-F]+)>\\s*<([0-9a-fA-F]+)>\\s*(<[0-9a-fA-F]+>|\\[[^\\]]*\\])"));
            for (auto it = kRange.globalMatch(body); it.hasNext();) {
                const auto r = it.next();
                const uint lo = r.captured(1).toUInt(nullptr, 16), hi = r.captured(2).toUInt(nullptr, 16);
                const QString dst = r.captured(3);
                if (dst.startsWith(u'[')) {
                    uint code = lo;
                    for (auto d = kHex.globalMatch(dst); d.hasNext() && code <= hi; ++code)
                        m.Text.insert(code, utf16(d.next().captured(1).toLatin1()));
                } else {
                    const QString first = utf16(dst.mid(1, dst.size() - 2).toLatin1());
                    for (uint code = lo; code <= hi && !first.isEmpty(); ++code) {
                        QString t = first;
                        t[t.size() - 1] = QChar(char16_t(first.back().unicode() + (code - lo)));
                        m.Text.insert(code, t);
                    }
                }
            }
        });
        return m;
    }

    QString Decode(const QByteArray& bytes) const
    {
        QString out;
        for (qsizetype i = 0; i + Bytes <= bytes.size(); i += Bytes) {
            uint code = 0;
            for (int b = 0; b < Bytes; ++b) code = (code << 8) | uchar(bytes[i + b]);
            out += Text.value(code, QString(QChar(char16_t(code))));
        }
        return out;
    }
};

// One operand of a content stream.
struct Operand {
    enum Kind { Number, Name, String, Array, Dict, Other } K = Other;
    double Num = 0;
    QByteArray Bytes;  // a name without its slash, a string's bytes
    std::vector<Operand> Items;
    std::map<QByteArray, Operand> Entries;
};

class ContentParser {
public:
    explicit ContentParser(const QByteArray& s) : s_(s) {}

    // Calls `op` with each operator and its operands. An inline image
    // ("BI ... ID data EI") comes as BI, then EI with the image's
    // dictionary as operands.
    void Run(const std::function<void(const QByteArray&, std::vector<Operand>&)>& op)
    {
        std::vector<Operand> stack;
        QByteArray word;
        while (next(stack, word))
            if (!word.isEmpty()) {
                if (word == "ID") {
                    skipImage();
                    word = "EI";
                }
                op(word, stack);
                stack.clear();
            }
    }

private:
    static bool white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
    static bool delim(char c) { return QByteArrayView("()<>[]{}/%").contains(c); }

    void skip()
    {
        while (i_ < s_.size()) {
            if (white(s_[i_])) ++i_;
            else if (s_[i_] == '%')
                while (i_ < s_.size() && s_[i_] != '\n' && s_[i_] != '\r') ++i_;
            else
                break;
        }
    }

    // The data after ID, up to the EI that stands alone.
    void skipImage()
    {
        ++i_;  // the one blank after ID
        while (i_ + 1 < s_.size()) {
            if (s_[i_] == 'E' && s_[i_ + 1] == 'I' && white(s_[i_ - 1])
                && (i_ + 2 >= s_.size() || white(s_[i_ + 2]) || delim(s_[i_ + 2]))) {
                i_ += 2;
                return;
            }
            ++i_;
        }
        i_ = s_.size();
    }

    // Pushes the next operand onto `stack`, or sets `word` to an operator.
    bool next(std::vector<Operand>& stack, QByteArray& word)
    {
        word.clear();
        skip();
        if (i_ >= s_.size()) return false;
        Operand o;
        if (!value(o, &word)) return true;
        stack.push_back(std::move(o));
        return true;
    }

    // Reads one value; false when it was an operator (then in `word`).
    bool value(Operand& o, QByteArray* word)
    {
        skip();
        if (i_ >= s_.size()) return true;
        const char c = s_[i_];
        if (c == '/') {
            ++i_;
            o.K = Operand::Name;
            const qsizetype start = i_;
            o.Bytes = s_.mid(start, wordEnd() - start);
        } else if (c == '(') {
            o.K = Operand::String;
            o.Bytes = literal();
        } else if (c == '<' && i_ + 1 < s_.size() && s_[i_ + 1] == '<') {
            i_ += 2;
            o.K = Operand::Dict;
            for (skip(); i_ < s_.size() && !(s_[i_] == '>' && i_ + 1 < s_.size() && s_[i_ + 1] == '>'); skip()) {
                Operand key, val;
                value(key, nullptr);
                value(val, nullptr);
                o.Entries[key.Bytes] = std::move(val);
            }
            i_ += 2;
        } else if (c == '<') {
            ++i_;
            QByteArray h;
            while (i_ < s_.size() && s_[i_] != '>') h += s_[i_++];
            ++i_;
            o.K = Operand::String;
            o.Bytes = QByteArray::fromHex(h);
        } else if (c == '[') {
            ++i_;
            o.K = Operand::Array;
            for (skip(); i_ < s_.size() && s_[i_] != ']'; skip()) {
                Operand item;
                value(item, nullptr);
                o.Items.push_back(std::move(item));
            }
            ++i_;
        } else if (c == ')' || c == '>' || c == ']' || c == '{' || c == '}') {
            ++i_;  // stray delimiters carry nothing
        } else {
            const qsizetype start = i_;
            const QByteArrayView w(s_.constData() + start, wordEnd() - start);
            bool number = false;
            o.Num = w.toDouble(&number);
            if (number) {
                o.K = Operand::Number;
            } else if (word) {
                *word = w.toByteArray();
                return false;
            }
        }
        return true;
    }

    // Moves past a name or a word; returns where it ends.
    qsizetype wordEnd()
    {
        while (i_ < s_.size() && !white(s_[i_]) && !delim(s_[i_])) ++i_;
        return i_;
    }

    QByteArray literal()
    {
        QByteArray out;
        int depth = 0;
        ++i_;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '\\' && i_ < s_.size()) {
                const char e = s_[i_++];
                switch (e) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case '\r':
                    if (i_ < s_.size() && s_[i_] == '\n') ++i_;
                    break;
                case '\n': break;
                default:
                    if (e >= '0' && e <= '7') {
                        int v = e - '0';
                        for (int k = 0; k < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++k)
                            v = v * 8 + (s_[i_++] - '0');
                        out += char(v);
                    } else {
                        out += e;
                    }
                }
            } else if (c == '(') {
                ++depth;
                out += c;
            } else if (c == ')') {
                if (depth-- == 0) break;
                out += c;
            } else {
                out += c;
            }
        }
        return out;
    }

    const QByteArray& s_;
    qsizetype i_ = 0;
};

inline QString pdfText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xfe\xff")) return utf16(bytes.mid(2).toHex());
    return QString::fromLatin1(bytes);
}

}  // namespace pdfparts
