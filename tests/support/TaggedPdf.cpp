#include "support/TaggedPdf.h"

#include "support/PdfObjects.h"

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

using namespace pdfparts;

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
                e.Alt = text(d.value(u"/Alt"));
                QJsonValue a = objs_.Resolve(d.value(u"/A"));
                for (const QJsonValue& attrs : a.isArray() ? a.toArray() : QJsonArray{a})
                    if (const QJsonObject o = objs_.Dict(attrs); !o.isEmpty()) {
                        if (o.contains(u"/Scope")) e.Scope = o.value(u"/Scope").toString().mid(1);
                        if (o.contains(u"/ColSpan")) e.ColSpan = o.value(u"/ColSpan").toInt(1);
                    }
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
    if (!e.Alt.trimmed().isEmpty()) {
        out << e.Alt.trimmed();
        return;
    }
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

int PdfElement::Columns() const
{
    int n = 0;
    for (const PdfElement& k : Kids) n += k.ColSpan;
    return n;
}

QStringList TaggedPdf::ReadingOrder() const
{
    QStringList out;
    texts(Root, out);
    return out;
}

bool TaggedPdf::Read(const QString& path, QString* error)
{
    if (!ReadAny(path, error)) return false;
    if (!Root.Kids.empty()) return true;
    *error = u"el PDF no tiene árbol de estructura"_qs;
    return false;
}

bool TaggedPdf::ReadAny(const QString& path, QString* error)
{
    QProcess qpdf;
    qpdf.start(
        u"qpdf"_qs,
        {u"--json"_qs, u"--json-key=qpdf"_qs, u"--json-stream-data=inline"_qs, u"--decode-level=generalized"_qs, path});
    qpdf.waitForFinished(-1);
    // 3: warnings, the file was read.
    warnings_ = QString::fromUtf8(qpdf.readAllStandardError());
    if (qpdf.exitStatus() != QProcess::NormalExit || (qpdf.exitCode() != 0 && qpdf.exitCode() != 3)) {
        *error = warnings_;
        return false;
    }
    const QJsonArray doc = QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object().value(u"qpdf").toArray();
    auto objects = std::make_shared<const Objects>(doc.at(1).toObject());
    objects_ = objects;
    const Objects& objs = *objects;
    const QJsonObject catalog = objs.Dict(objs.Trailer().value(u"/Root"));
    Marked = objs.Dict(catalog.value(u"/MarkInfo")).value(u"/Marked").toBool();
    Lang = text(catalog.value(u"/Lang"));
    DisplayDocTitle = objs.Dict(catalog.value(u"/ViewerPreferences")).value(u"/DisplayDocTitle").toBool();
    Title = text(objs.Dict(objs.Trailer().value(u"/Info")).value(u"/Title"));
    Root = PdfElement{};
    Root.Type = u"StructTreeRoot"_qs;
    const QJsonObject root = objs.Dict(catalog.value(u"/StructTreeRoot"));
    if (!root.isEmpty()) TreeReader(objs).Walk(root.value(u"/K"), QString(), Root);
    return true;
}
