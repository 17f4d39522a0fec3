#include "support/TaggedPdf.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <map>

namespace {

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

private:
    QJsonObject all_;
};

QString text(const QJsonValue& v)
{
    const QString s = v.toString();
    return s.startsWith(u"u:") ? s.mid(2) : s;
}

QString utf16(const QByteArray& hex)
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

    // Calls `op` with each operator and its operands.
    void Run(const std::function<void(const QByteArray&, std::vector<Operand>&)>& op)
    {
        std::vector<Operand> stack;
        QByteArray word;
        while (next(stack, word))
            if (!word.isEmpty()) {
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
            while (i_ < s_.size() && !white(s_[i_]) && !delim(s_[i_])) o.Bytes += s_[i_++];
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
            QByteArray w;
            while (i_ < s_.size() && !white(s_[i_]) && !delim(s_[i_])) w += s_[i_++];
            bool number = false;
            o.Num = w.toDouble(&number);
            if (number) {
                o.K = Operand::Number;
            } else if (word) {
                *word = w;
                return false;
            }
        }
        return true;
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

QString pdfText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xfe\xff")) return utf16(bytes.mid(2).toHex());
    return QString::fromLatin1(bytes);
}

// The text of each marked-content sequence of one page, by its MCID.
QHash<int, QString> pageTexts(const Objects& objs, const QJsonObject& page)
{
    QHash<QByteArray, CMap> fonts;
    const QJsonObject fontDict = objs.Dict(objs.Dict(page.value(u"/Resources")).value(u"/Font"));
    for (auto it = fontDict.begin(); it != fontDict.end(); ++it) {
        const QJsonObject font = objs.Dict(it.value());
        CMap m;
        if (font.contains(u"/ToUnicode")) m = CMap::Parse(objs.Data(font.value(u"/ToUnicode")));
        if (font.value(u"/Subtype").toString() == u"/Type0") m.Bytes = std::max(m.Bytes, 2);
        fonts.insert(it.key().mid(1).toLatin1(), m);
    }
    QByteArray content;
    const QJsonValue contents = page.value(u"/Contents");
    if (contents.isArray())
        for (const QJsonValue& c : contents.toArray()) content += objs.Data(c) + '\n';
    else
        content = objs.Data(contents);

    struct Mark {
        int Mcid = -1;
        bool Replaced = false;  // a span whose replacement text stands for its content
        QString Replacement;
    };
    std::vector<Mark> marks;
    QHash<int, QString> texts;
    const CMap* font = nullptr;
    bool newObject = false;
    auto current = [&marks]() {
        for (auto it = marks.rbegin(); it != marks.rend(); ++it)
            if (it->Mcid >= 0) return it->Mcid;
        return -1;
    };
    auto replaced = [&marks]() {
        for (const Mark& m : marks)
            if (m.Replaced) return true;
        return false;
    };
    auto add = [&](const QString& t) {
        const int mcid = current();
        if (mcid < 0 || t.isEmpty()) return;
        QString& into = texts[mcid];
        if (newObject && !into.isEmpty() && !into.back().isSpace() && !t.front().isSpace()) into += u' ';
        newObject = false;
        into += t;
    };
    ContentParser(content).Run([&](const QByteArray& op, std::vector<Operand>& args) {
        if (op == "BDC" || op == "BMC") {
            Mark m;
            if (op == "BDC" && !args.empty() && args.back().K == Operand::Dict) {
                const auto& e = args.back().Entries;
                if (auto it = e.find("MCID"); it != e.end()) m.Mcid = int(it->second.Num);
                if (auto it = e.find("ActualText"); it != e.end()) {
                    m.Replaced = true;
                    m.Replacement = pdfText(it->second.Bytes);
                }
            }
            marks.push_back(m);
        } else if (op == "EMC") {
            if (marks.empty()) return;
            const Mark m = marks.back();
            marks.pop_back();
            if (m.Replaced && !replaced()) add(m.Replacement);
        } else if (op == "BT" || op == "Td" || op == "TD" || op == "T*" || op == "Tm") {
            newObject = true;
        } else if (op == "Tf" && !args.empty() && args.front().K == Operand::Name) {
            font = fonts.contains(args.front().Bytes) ? &fonts[args.front().Bytes] : nullptr;
        } else if ((op == "Tj" || op == "'" || op == "\"") && !args.empty() && !replaced()) {
            if (op != "Tj") newObject = true;
            const QByteArray& b = args.back().Bytes;
            add(font ? font->Decode(b) : QString::fromLatin1(b));
        } else if (op == "TJ" && !args.empty() && !replaced()) {
            QString t;
            for (const Operand& item : args.back().Items) {
                if (item.K == Operand::String) t += font ? font->Decode(item.Bytes) : QString::fromLatin1(item.Bytes);
                // A gap of more than a quarter of the font's size reads as a blank.
                else if (item.K == Operand::Number && item.Num < -250 && !t.isEmpty() && !t.back().isSpace())
                    t += u' ';
            }
            add(t);
        }
    });
    return texts;
}

class TreeReader {
public:
    TreeReader(const Objects& objs) : objs_(objs) {}

    void Walk(const QJsonValue& k, const QString& page, PdfElement& into)
    {
        if (k.isArray()) {
            for (const QJsonValue& item : k.toArray()) Walk(item, page, into);
        } else if (k.isDouble()) {
            addText(into, page, k.toInt());
        } else if (Objects::IsRef(k) || k.isObject()) {
            const QJsonObject d = objs_.Dict(k);
            const QString type = d.value(u"/Type").toString();
            if (type == u"/MCR") {
                addText(into, d.value(u"/Pg").toString(page), d.value(u"/MCID").toInt());
            } else if (type != u"/OBJR") {
                PdfElement e;
                e.Type = d.value(u"/S").toString().mid(1);
                Walk(d.value(u"/K"), d.value(u"/Pg").toString(page), e);
                into.Kids.push_back(std::move(e));
            }
        }
    }

private:
    void addText(PdfElement& into, const QString& page, int mcid)
    {
        auto it = pages_.find(page);
        if (it == pages_.end()) it = pages_.insert(page, pageTexts(objs_, objs_.Dict(page)));
        const QString t = it->value(mcid);
        if (t.isEmpty()) return;
        if (!into.Text.isEmpty()) into.Text += u' ';
        into.Text += t;
    }

    const Objects& objs_;
    QHash<QString, QHash<int, QString>> pages_;
};

void collect(const PdfElement& e, const QString& type, std::vector<const PdfElement*>& out)
{
    if (e.Type == type) out.push_back(&e);
    for (const PdfElement& k : e.Kids) collect(k, type, out);
}

void texts(const PdfElement& e, QStringList& out)
{
    if (!e.Text.trimmed().isEmpty()) out << e.Text.trimmed();
    for (const PdfElement& k : e.Kids) texts(k, out);
}

}  // namespace

std::vector<const PdfElement*> PdfElement::All(const QString& type) const
{
    std::vector<const PdfElement*> out;
    collect(*this, type, out);
    return out;
}

QString PdfElement::AllText() const
{
    QStringList out;
    texts(*this, out);
    return out.join(u' ');
}

QString PdfElement::KidTypes() const
{
    QStringList types;
    for (const PdfElement& k : Kids) types << k.Type;
    return types.join(u' ');
}

QStringList TaggedPdf::ReadingOrder() const
{
    QStringList out;
    texts(Root, out);
    return out;
}

bool TaggedPdf::Read(const QString& path, QString* error)
{
    QProcess qpdf;
    qpdf.start(
        u"qpdf"_qs,
        {u"--json"_qs, u"--json-key=qpdf"_qs, u"--json-stream-data=inline"_qs, u"--decode-level=generalized"_qs, path});
    qpdf.waitForFinished(-1);
    // 3: warnings, the file was read.
    if (qpdf.exitStatus() != QProcess::NormalExit || (qpdf.exitCode() != 0 && qpdf.exitCode() != 3)) {
        *error = QString::fromUtf8(qpdf.readAllStandardError());
        return false;
    }
    const QJsonArray doc = QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object().value(u"qpdf").toArray();
    const Objects objs(doc.at(1).toObject());
    const QJsonObject catalog = objs.Dict(objs.Trailer().value(u"/Root"));
    Marked = catalog.value(u"/MarkInfo").toObject().value(u"/Marked").toBool();
    Lang = text(catalog.value(u"/Lang"));
    DisplayDocTitle = objs.Dict(catalog.value(u"/ViewerPreferences")).value(u"/DisplayDocTitle").toBool();
    Title = text(objs.Dict(objs.Trailer().value(u"/Info")).value(u"/Title"));
    const QJsonObject root = objs.Dict(catalog.value(u"/StructTreeRoot"));
    if (root.isEmpty()) {
        *error = u"el PDF no tiene árbol de estructura"_qs;
        return false;
    }
    Root = {u"StructTreeRoot"_qs, {}, {}};
    TreeReader(objs).Walk(root.value(u"/K"), QString(), Root);
    return true;
}
