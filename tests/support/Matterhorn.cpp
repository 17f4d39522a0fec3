// The failure conditions of the Matterhorn protocol that a machine can check
// and a sheet can meet, checked on the objects qpdf reads from the file and
// on its content streams, parsed operator by operator. The protocol numbers
// each condition; the top README.md lists the ones checked and how.
#include "support/PdfObjects.h"
#include "support/TaggedPdf.h"

#include <QJsonDocument>
#include <QSet>
#include <QXmlStreamReader>

#include <map>

using namespace pdfparts;

namespace {

// The standard structure types of ISO 32000-1 (14.8.4).
const QSet<QString> kStandardTypes = {
    u"Document"_qs, u"Part"_qs,    u"Art"_qs,   u"Sect"_qs,      u"Div"_qs,     u"BlockQuote"_qs, u"Caption"_qs,
    u"TOC"_qs,      u"TOCI"_qs,    u"Index"_qs, u"NonStruct"_qs, u"Private"_qs, u"H"_qs,          u"H1"_qs,
    u"H2"_qs,       u"H3"_qs,      u"H4"_qs,    u"H5"_qs,        u"H6"_qs,      u"P"_qs,          u"L"_qs,
    u"LI"_qs,       u"Lbl"_qs,     u"LBody"_qs, u"Table"_qs,     u"TR"_qs,      u"TH"_qs,         u"TD"_qs,
    u"THead"_qs,    u"TBody"_qs,   u"TFoot"_qs, u"Span"_qs,      u"Quote"_qs,   u"Note"_qs,       u"Reference"_qs,
    u"BibEntry"_qs, u"Code"_qs,    u"Link"_qs,  u"Annot"_qs,     u"Ruby"_qs,    u"RB"_qs,         u"RT"_qs,
    u"RP"_qs,       u"Warichu"_qs, u"WT"_qs,    u"WP"_qs,        u"Figure"_qs,  u"Formula"_qs,    u"Form"_qs};

// Operators that put something on the page.
bool paints(const QByteArray& op)
{
    static const QSet<QByteArray> kPainting = {"S",  "s",  "f",  "F",  "f*", "B",  "B*", "b",
                                               "b*", "sh", "Tj", "TJ", "'",  "\"", "Do", "EI"};
    return kPainting.contains(op);
}

// Keeps the first few places of a condition, and how many there were.
class Places {
public:
    void Add(const QString& where)
    {
        if (list_.size() < 8) list_ << where;
        ++count_;
    }
    QStringList List() const
    {
        QStringList l = list_;
        if (count_ > list_.size()) l << QStringLiteral("... %1 en total").arg(count_);
        return l;
    }

private:
    QStringList list_;
    int count_ = 0;
};

struct Font {
    CMap ToUnicode;
    bool HasToUnicode = false;
    bool Composite = false;  // Type0: code 0 is CID 0, the .notdef glyph
};

// Walks every page's content, and the forms it draws, with the marked
// content as it nests.
class ContentWalk {
public:
    explicit ContentWalk(const Objects& o) : o_(o) {}

    void Page(int number, const QJsonValue& page, const QSet<int>& mcids)
    {
        const QJsonObject p = o_.Dict(page);
        QByteArray content;
        const QJsonValue contents = p.value(u"/Contents");
        if (contents.isArray())
            for (const QJsonValue& c : contents.toArray()) content += o_.Data(c) + '\n';
        else if (!contents.isUndefined())
            content = o_.Data(contents);
        std::vector<Mark> marks;
        run(content, resources(page), QStringLiteral("página %1").arg(number), marks, &mcids, nullptr);
    }

    Places Untagged, ArtifactInTagged, TaggedInArtifact, Unmapped, NotDef, ReferenceXObjects, FormsReused;
    QSet<QString> FontsUsed;
    int Painted = 0;

private:
    struct Mark {
        bool Artifact = false;
        bool Tagged = false;  // an MCID the structure holds, or one in a form
    };

    QJsonObject resources(const QJsonValue& page) const
    {
        for (QJsonValue at = page; Objects::IsRef(at) || at.isObject(); at = o_.Dict(at).value(u"/Parent"))
            if (o_.Dict(at).contains(u"/Resources")) return o_.Dict(o_.Dict(at).value(u"/Resources"));
        return {};
    }

    const Font& font(const QJsonValue& ref)
    {
        const QString key = ref.isString() ? ref.toString() : QString::fromUtf8(QJsonDocument(ref.toObject()).toJson());
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return it->second;
        const QJsonObject f = o_.Dict(ref);
        Font font;
        font.Composite = f.value(u"/Subtype").toString() == u"/Type0";
        if (f.contains(u"/ToUnicode")) {
            font.ToUnicode = CMap::Parse(o_.Data(f.value(u"/ToUnicode")));
            font.HasToUnicode = true;
        }
        if (font.Composite) font.ToUnicode.Bytes = std::max(font.ToUnicode.Bytes, 2);
        FontsUsed.insert(ref.toString());
        return fonts_.emplace(key, font).first->second;
    }

    void run(const QByteArray& content, const QJsonObject& res, const QString& where, std::vector<Mark>& marks,
             const QSet<int>* mcids, bool* hasMcid)
    {
        auto in = [&marks](bool Mark::*what) {
            for (const Mark& m : marks)
                if (m.*what) return true;
            return false;
        };
        const Font* current = nullptr;
        int index = 0;
        ContentParser(content).Run([&](const QByteArray& op, std::vector<Operand>& args) {
            ++index;
            const QString at =
                QStringLiteral("%1, operador %2 «%3»").arg(where).arg(index).arg(QString::fromLatin1(op));
            if (op == "BDC" || op == "BMC") {
                Mark m;
                m.Artifact = !args.empty() && args.front().K == Operand::Name && args.front().Bytes == "Artifact";
                int mcid = -1;
                if (op == "BDC" && args.size() >= 2) {
                    const Operand& props = args.back();
                    std::map<QByteArray, Operand> entries = props.Entries;
                    if (props.K == Operand::Name) {
                        const QJsonObject named =
                            o_.Dict(o_.Dict(res.value(u"/Properties")).value(u'/' + QString::fromLatin1(props.Bytes)));
                        if (named.contains(u"/MCID")) mcid = named.value(u"/MCID").toInt();
                    } else if (auto it = entries.find("MCID"); it != entries.end()) {
                        mcid = int(it->second.Num);
                    }
                }
                if (mcid >= 0) {
                    if (hasMcid) *hasMcid = true;
                    // Marked as content, but no element holds it.
                    if (mcids && !mcids->contains(mcid))
                        Untagged.Add(at + QStringLiteral(": MCID %1 sin elemento").arg(mcid));
                    else
                        m.Tagged = true;
                }
                if (m.Artifact && in(&Mark::Tagged)) ArtifactInTagged.Add(at);
                if (mcid >= 0 && in(&Mark::Artifact)) TaggedInArtifact.Add(at);
                marks.push_back(m);
                return;
            }
            if (op == "EMC") {
                if (!marks.empty()) marks.pop_back();
                return;
            }
            if (op == "Tf" && !args.empty() && args.front().K == Operand::Name)
                current = &font(res.value(u"/Font").isObject() || Objects::IsRef(res.value(u"/Font"))
                                    ? o_.Dict(res.value(u"/Font")).value(u'/' + QString::fromLatin1(args.front().Bytes))
                                    : QJsonValue());
            if (op == "Do" && !args.empty()) {
                const QJsonValue ref =
                    o_.Dict(res.value(u"/XObject")).value(u'/' + QString::fromLatin1(args.front().Bytes));
                const QJsonObject x = o_.Dict(ref);
                if (x.contains(u"/Ref")) ReferenceXObjects.Add(at);
                if (x.value(u"/Subtype").toString() == u"/Form") {
                    bool formHasMcid = false;
                    const QJsonObject formRes = x.contains(u"/Resources") ? o_.Dict(x.value(u"/Resources")) : res;
                    run(o_.Data(ref), formRes, at + QStringLiteral(" (formulario)"), marks, nullptr, &formHasMcid);
                    if (formHasMcid && ++formUses_[ref.toString()] == 2) FormsReused.Add(at);
                    return;
                }
            }
            if (!paints(op)) return;
            ++Painted;
            if (!in(&Mark::Tagged) && !in(&Mark::Artifact)) Untagged.Add(at);
            if ((op == "Tj" || op == "TJ" || op == "'" || op == "\"") && current) {
                QList<QByteArray> strings;
                if (op == "TJ" && !args.empty()) {
                    for (const Operand& item : args.back().Items)
                        if (item.K == Operand::String) strings << item.Bytes;
                } else if (!args.empty()) {
                    strings << args.back().Bytes;
                }
                const int bytes = current->ToUnicode.Bytes;
                for (const QByteArray& b : strings)
                    for (qsizetype i = 0; i + bytes <= b.size(); i += bytes) {
                        uint code = 0;
                        for (int k = 0; k < bytes; ++k) code = (code << 8) | uchar(b[i + k]);
                        if (!current->HasToUnicode || !current->ToUnicode.Text.contains(code))
                            Unmapped.Add(at + QStringLiteral(": código %1").arg(code));
                        if (current->Composite && code == 0) NotDef.Add(at);
                    }
            }
        });
    }

    const Objects& o_;
    std::map<QString, Font> fonts_;  // stable: the font being shown is held by address
    QHash<QString, int> formUses_;
};

// The MCIDs a page's entry of the parent tree gives an element.
QSet<int> structuredMcids(const Objects& o, const QJsonObject& tree, int key)
{
    QSet<int> out;
    std::function<void(const QJsonObject&)> node = [&](const QJsonObject& n) {
        const QJsonArray nums = o.Resolve(n.value(u"/Nums")).toArray();
        for (qsizetype i = 0; i + 1 < nums.size(); i += 2)
            if (nums.at(i).toInt() == key) {
                const QJsonArray elements = o.Resolve(nums.at(i + 1)).toArray();
                for (qsizetype m = 0; m < elements.size(); ++m)
                    if (!elements.at(m).isNull()) out.insert(int(m));
            }
        for (const QJsonValue& kid : o.Resolve(n.value(u"/Kids")).toArray()) node(o.Dict(kid));
    };
    node(tree);
    return out;
}

void pagesOf(const Objects& o, const QJsonValue& node, std::vector<QJsonValue>& out)
{
    const QJsonObject d = o.Dict(node);
    if (d.value(u"/Type").toString() == u"/Pages") {
        for (const QJsonValue& kid : o.Resolve(d.value(u"/Kids")).toArray()) pagesOf(o, kid, out);
    } else {
        out.push_back(node);
    }
}

// What the XMP packet says.
struct Xmp {
    bool Read = false;
    QString PdfUaPart;
    QStringList Titles, TitleLanguages;
};

Xmp readXmp(const QByteArray& packet)
{
    const QString kPdfUa = u"http://www.aiim.org/pdfua/ns/id/"_qs;
    const QString kDc = u"http://purl.org/dc/elements/1.1/"_qs;
    Xmp x;
    QXmlStreamReader r(packet);
    bool inTitle = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            for (const QXmlStreamAttribute& a : r.attributes())
                if (a.namespaceUri() == kPdfUa && a.name() == u"part") x.PdfUaPart = a.value().toString();
            if (r.namespaceUri() == kPdfUa && r.name() == u"part") x.PdfUaPart = r.readElementText().trimmed();
            else if (r.namespaceUri() == kDc && r.name() == u"title")
                inTitle = true;
            else if (inTitle && r.name() == u"li") {
                x.TitleLanguages << r.attributes().value(u"xml:lang"_qs).toString();
                x.Titles << r.readElementText().trimmed();
            }
        } else if (r.isEndElement() && r.namespaceUri() == kDc && r.name() == u"title") {
            inTitle = false;
        }
    }
    x.Read = !r.hasError();
    return x;
}

// A language tag as BCP 47 writes one: letters first, then letters, digits
// and hyphens.
bool languageTag(const QString& tag)
{
    static const QRegularExpression kForm(u"^[A-Za-z]{1,8}(-[A-Za-z0-9]{1,8})*$"_qs);
    return kForm.match(tag).hasMatch();
}

void structure(const PdfElement& e, const PdfElement* parent,
               std::vector<std::pair<const PdfElement*, const PdfElement*>>& out)
{
    out.push_back({&e, parent});
    for (const PdfElement& k : e.Kids) structure(k, &e, out);
}

}  // namespace

std::vector<MatterhornCheck> TaggedPdf::Matterhorn() const
{
    std::vector<MatterhornCheck> out;
    auto add = [&out](const char* number, const char* condition, const QStringList& where) {
        out.push_back({QString::fromLatin1(number), QString::fromUtf8(condition), where, {}});
    };
    if (!objects_) {
        add("--", "el archivo no se leyó", {u"TaggedPdf::Read no se llamó o falló"_qs});
        return out;
    }
    const Objects& o = *objects_;
    const QJsonObject trailer = o.Trailer();
    const QJsonObject catalog = o.Dict(trailer.value(u"/Root"));
    const QJsonObject root = o.Dict(catalog.value(u"/StructTreeRoot"));

    // What this checker leaves unexamined must be absent.
    {
        QStringList where;
        if (!warnings_.trimmed().isEmpty()) where << u"qpdf lee el archivo con avisos: "_qs + warnings_.trimmed();
        for (const char* key : {"/AcroForm", "/Outlines", "/OCProperties"})
            if (catalog.contains(QLatin1String(key)))
                where << QStringLiteral("el catálogo tiene %1").arg(QLatin1String(key));
        const QJsonObject names = o.Dict(catalog.value(u"/Names"));
        if (names.contains(u"/EmbeddedFiles")) where << u"archivos incrustados"_qs;
        std::vector<QJsonValue> pages;
        pagesOf(o, catalog.value(u"/Pages"), pages);
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (o.Dict(pages[i]).contains(u"/Annots")) where << QStringLiteral("página %1: anotaciones").arg(i + 1);
        if (root.isEmpty()) where << u"sin árbol de estructura"_qs;
        add("--",
            "el archivo se lee sin daños, tiene estructura y nada de lo que este control no examina (anotaciones, "
            "formularios, marcadores, contenido opcional, archivos incrustados: condiciones 11-003 a 11-005, 20, 21, "
            "25 y 28)",
            where);
    }

    std::vector<QJsonValue> pages;
    pagesOf(o, catalog.value(u"/Pages"), pages);
    const QJsonObject parentTree = o.Dict(root.value(u"/ParentTree"));
    ContentWalk walk(o);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const QJsonValue key = o.Dict(pages[i]).value(u"/StructParents");
        walk.Page(int(i) + 1, pages[i], key.isDouble() ? structuredMcids(o, parentTree, key.toInt()) : QSet<int>());
    }
    add("01-003", "contenido marcado como artefacto dentro de contenido etiquetado", walk.ArtifactInTagged.List());
    add("01-004", "contenido etiquetado dentro de contenido marcado como artefacto", walk.TaggedInArtifact.List());
    {
        QStringList where = walk.Untagged.List();
        if (walk.Painted == 0) where << u"ningún operador que pinte: nada que comprobar"_qs;
        add("01-005", "contenido que no es artefacto ni está etiquetado como contenido real", where);
        out.back().Examined =
            QStringLiteral("%1 operadores que pintan en %2 páginas").arg(walk.Painted).arg(pages.size());
    }
    add("01-007", "/Suspects con valor true",
        o.Dict(catalog.value(u"/MarkInfo")).value(u"/Suspects").toBool() ? QStringList{u"/MarkInfo"_qs}
                                                                         : QStringList());

    // Role mapping: every type standard, or mapped to one, without loops.
    std::vector<std::pair<const PdfElement*, const PdfElement*>> elements;
    structure(Root, nullptr, elements);
    const QJsonObject roles = o.Dict(root.value(u"/RoleMap"));
    {
        QStringList unmapped, circular, remapped;
        QSet<QString> seenTypes;
        for (const auto& [e, parent] : elements)
            if (parent) seenTypes.insert(e->Type);
        for (const QString& type : seenTypes) {
            QSet<QString> chain;
            QString t = type;
            while (!kStandardTypes.contains(t) && roles.contains(u'/' + t) && !chain.contains(t)) {
                chain.insert(t);
                t = roles.value(u'/' + t).toString().mid(1);
            }
            if (chain.contains(t)) circular << type;
            else if (!kStandardTypes.contains(t))
                unmapped << type;
        }
        for (auto it = roles.begin(); it != roles.end(); ++it)
            if (kStandardTypes.contains(it.key().mid(1))) remapped << it.key().mid(1);
        add("02-001", "un tipo no estándar cuyo mapeo no termina en un tipo estándar", unmapped);
        add("02-003", "un mapeo circular", circular);
        add("02-004", "un tipo estándar mapeado a otro", remapped);
    }

    // Metadata.
    const QJsonValue metadata = catalog.value(u"/Metadata");
    const Xmp xmp = o.IsStream(metadata) ? readXmp(o.Data(metadata)) : Xmp();
    add("06-001", "el documento no tiene flujo de metadatos XMP",
        o.IsStream(metadata) && xmp.Read ? QStringList() : QStringList{u"/Metadata"_qs});
    if (xmp.Read) {
        add("06-002", "los metadatos XMP no incluyen el identificador de PDF/UA",
            xmp.PdfUaPart == u"1" ? QStringList() : QStringList{u"pdfuaid:part «"_qs + xmp.PdfUaPart + u"»"_qs});
        QStringList titles;
        for (const QString& t : xmp.Titles)
            if (!t.isEmpty()) titles << t;
        add("06-003", "los metadatos XMP no tienen dc:title",
            titles.isEmpty() ? QStringList{u"dc:title"_qs} : QStringList());
    }

    const QJsonObject prefs = o.Dict(catalog.value(u"/ViewerPreferences"));
    add("07-001", "/ViewerPreferences del catálogo no tiene /DisplayDocTitle",
        prefs.contains(u"/DisplayDocTitle") ? QStringList() : QStringList{u"/ViewerPreferences"_qs});
    add("07-002", "/DisplayDocTitle vale false",
        prefs.contains(u"/DisplayDocTitle") && !prefs.value(u"/DisplayDocTitle").toBool()
            ? QStringList{u"/DisplayDocTitle"_qs}
            : QStringList());

    // Tables: rows in tables (or their head, body, foot), cells in rows.
    {
        QStringList where;
        const QSet<QString> tableParts{u"THead"_qs, u"TBody"_qs, u"TFoot"_qs};
        for (const auto& [e, parent] : elements) {
            if (!parent) continue;
            const QString& p = parent->Type;
            if ((e->Type == u"TH" || e->Type == u"TD") && p != u"TR") where << e->Type + u" dentro de "_qs + p;
            if (e->Type == u"TR" && p != u"Table" && !tableParts.contains(p)) where << u"TR dentro de "_qs + p;
            if (tableParts.contains(e->Type) && p != u"Table") where << e->Type + u" dentro de "_qs + p;
            if (e->Type == u"Table")
                for (const PdfElement& k : e->Kids)
                    if (k.Type != u"TR" && k.Type != u"Caption" && !tableParts.contains(k.Type))
                        where << k.Type + u" dentro de Table"_qs;
            if (e->Type == u"TR")
                for (const PdfElement& k : e->Kids)
                    if (k.Type != u"TH" && k.Type != u"TD") where << k.Type + u" dentro de TR"_qs;
        }
        add("09-004", "un elemento de tabla usado fuera de la sintaxis de la tabla 337 de ISO 32000-1", where);
    }

    add("10-001", "un código de carácter que no se puede llevar a Unicode", walk.Unmapped.List());

    // Natural language: the catalog's, for text, descriptions and metadata.
    {
        const QString lang = text(catalog.value(u"/Lang"));
        const bool known = languageTag(lang);
        const QStringList where = known ? QStringList() : QStringList{u"/Lang «"_qs + lang + u"»"_qs};
        add("11-001", "no se puede determinar el idioma del texto del contenido", where);
        bool described = false;
        for (const auto& [e, parent] : elements) described = described || !e->Alt.isEmpty();
        add("11-002", "no se puede determinar el idioma de /Alt, /ActualText y /E", described ? where : QStringList());
        bool tagged = !xmp.TitleLanguages.isEmpty();
        for (const QString& l : xmp.TitleLanguages) tagged = tagged && languageTag(l) && l != u"x-default";
        add("11-006", "no se puede determinar el idioma de los metadatos", known || tagged ? QStringList() : where);
    }

    {
        QStringList where;
        for (const auto& [e, parent] : elements)
            if (e->Type == u"Figure" && e->Alt.trimmed().isEmpty()) where << u"una figura sin /Alt"_qs;
        add("13-004", "una figura sin texto alternativo", where);
    }

    // Headings in structure order.
    {
        QStringList first, skipped, manyH, mixed;
        int last = 0;
        bool numbered = false, plain = false;
        for (const auto& [e, parent] : elements) {
            static const QRegularExpression kHeading(u"^H([1-6])$"_qs);
            if (e->Type == u"H") plain = true;
            int hs = 0;
            for (const PdfElement& k : e->Kids) hs += k.Type == u"H";
            if (hs > 1) manyH << e->Type;
            const QRegularExpressionMatch m = kHeading.match(e->Type);
            if (!m.hasMatch()) continue;
            const int level = m.captured(1).toInt();
            if (!numbered && level != 1) first << e->Type;
            if (numbered && level > last + 1) skipped << QStringLiteral("H%1 tras H%2").arg(level).arg(last);
            numbered = true;
            last = level;
        }
        if (numbered && plain) mixed << u"H y H1 a H6"_qs;
        add("14-002", "usa encabezados numerados, pero el primero no es H1", first);
        add("14-003", "se salta un nivel de encabezado al bajar", skipped);
        add("14-006", "un nodo con más de un H", manyH);
        add("14-007", "usa a la vez H y encabezados numerados", mixed);
    }

    {
        QStringList where;
        for (const auto& [e, parent] : elements)
            if (e->Type == u"TH" && e->Scope.isEmpty()) where << u"TH «"_qs + e->AllText() + u"»"_qs;
        add("15-003", "en una tabla sin /Headers ni /ID, un TH sin atributo /Scope", where);
    }

    {
        const QJsonObject encrypt = o.Dict(trailer.value(u"/Encrypt"));
        const bool encrypted = trailer.contains(u"/Encrypt");
        add("26-001", "cifrado sin entrada /P",
            encrypted && !encrypt.contains(u"/P") ? QStringList{u"/Encrypt"_qs} : QStringList());
        add("26-002", "cifrado con el bit 10 de /P apagado",
            encrypted && encrypt.contains(u"/P") && !(qint64(encrypt.value(u"/P").toDouble()) & (1 << 9))
                ? QStringList{u"/P"_qs}
                : QStringList());
    }

    add("30-001", "hay un XObject de referencia", walk.ReferenceXObjects.List());
    add("30-002", "un formulario con MCID se dibuja más de una vez", walk.FormsReused.List());

    // The fonts text is shown in.
    {
        QStringList embedded, toUnicode, zero, bom;
        for (const QString& ref : walk.FontsUsed) {
            const QJsonObject f = o.Dict(ref);
            const QString name = f.value(u"/BaseFont").toString();
            const QString subtype = f.value(u"/Subtype").toString();
            QJsonObject described = f;
            if (subtype == u"/Type0") described = o.Dict(o.Resolve(f.value(u"/DescendantFonts")).toArray().first());
            const QJsonObject d = o.Dict(described.value(u"/FontDescriptor"));
            if (subtype != u"/Type3" && !d.contains(u"/FontFile") && !d.contains(u"/FontFile2")
                && !d.contains(u"/FontFile3"))
                embedded << name;
            const QString encoding = f.value(u"/Encoding").toString();
            const bool standard =
                subtype != u"/Type0" && (encoding == u"/WinAnsiEncoding" || encoding == u"/MacRomanEncoding");
            if (!f.contains(u"/ToUnicode") && !standard) toUnicode << name;
            if (f.contains(u"/ToUnicode")) {
                const CMap m = CMap::Parse(o.Data(f.value(u"/ToUnicode")));
                for (const QString& t : m.Text) {
                    if (t.contains(QChar(0))) zero << name;
                    if (t.contains(QChar(0xFEFF)) || t.contains(QChar(0xFFFE))) bom << name;
                }
            }
        }
        zero.removeDuplicates();
        bom.removeDuplicates();
        add("31-009", "el programa de una fuente usada no está incrustado", embedded);
        add("31-027", "una fuente sin /ToUnicode", toUnicode);
        add("31-028", "un valor Unicode 0 en un mapa ToUnicode", zero);
        add("31-029", "un valor U+FEFF o U+FFFE en un mapa ToUnicode", bom);
        add("31-030", "un carácter que usa el glifo .notdef", walk.NotDef.List());
    }
    return out;
}

testing::AssertionResult MeetsPdfUa(const QString& pdf)
{
    TaggedPdf t;
    QString error;
    if (!t.ReadAny(pdf, &error))
        return testing::AssertionFailure() << "qpdf no lee " << pdf.toStdString() << ": " << error.toStdString();
    return MeetsPdfUa(t, pdf);
}

testing::AssertionResult MeetsPdfUa(const TaggedPdf& t, const QString& name)
{
    const std::vector<MatterhornCheck> checks = t.Matterhorn();
    bool ok = true;
    std::string report;
    for (const MatterhornCheck& c : checks) {
        ok = ok && !c.Failed();
        report += (c.Failed() ? "  FALLA  " : "  bien   ") + c.Number.toStdString() + "  " + c.Condition.toStdString();
        if (!c.Examined.isEmpty()) report += " (" + c.Examined.toStdString() + ")";
        report += "\n";
        for (const QString& w : c.Where) report += "           " + w.toStdString() + "\n";
    }
    return (ok ? testing::AssertionSuccess() : testing::AssertionFailure()) << name.toStdString() << ":\n" << report;
}
