#include "report/TextLayout.h"

#include "report/SimpleHtml.h"
#include "report/Units.h"

#include "clib/Exceptions.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace zrep {
namespace {

const QString kMsgFontsMissing = QStringLiteral("No se encontraron las fuentes del reporte en '%1': falta %2");
const QString kMsgFontNotFile = QStringLiteral("La fuente del reporte '%1' no es un archivo de fuentes");
const QString kMsgFontUnreadable = QStringLiteral("La fuente del reporte '%1' no se pudo leer");
const QString kMsgFontNotUsed = QStringLiteral("La fuente '%1' del reporte no es la que se usaría");

// Debian's place for the font packages.
const char* const kDefaultFontRoot = "/usr/share/fonts";

// The font files every sheet is drawn with, as Debian's packages place
// them below the font root: Liberation (fonts-liberation, metric-compatible
// with the families the template names) and the fallbacks for scripts it
// does not cover (fonts-noto-cjk, fonts-noto-core). The first file of each
// family is the one checked to be in use.
struct PinnedFont {
    const char* Path;
    const char* Family;
};
constexpr PinnedFont kPinned[] = {
    {"truetype/liberation/LiberationSans-Regular.ttf", "Liberation Sans"},
    {"truetype/liberation/LiberationSans-Bold.ttf", "Liberation Sans"},
    {"truetype/liberation/LiberationSans-Italic.ttf", "Liberation Sans"},
    {"truetype/liberation/LiberationSans-BoldItalic.ttf", "Liberation Sans"},
    {"truetype/liberation/LiberationSansNarrow-Regular.ttf", "Liberation Sans Narrow"},
    {"truetype/liberation/LiberationSansNarrow-Bold.ttf", "Liberation Sans Narrow"},
    {"truetype/liberation/LiberationSansNarrow-Italic.ttf", "Liberation Sans Narrow"},
    {"truetype/liberation/LiberationSansNarrow-BoldItalic.ttf", "Liberation Sans Narrow"},
    {"truetype/liberation/LiberationSerif-Regular.ttf", "Liberation Serif"},
    {"truetype/liberation/LiberationSerif-Bold.ttf", "Liberation Serif"},
    {"truetype/liberation/LiberationSerif-Italic.ttf", "Liberation Serif"},
    {"truetype/liberation/LiberationSerif-BoldItalic.ttf", "Liberation Serif"},
    {"truetype/liberation/LiberationMono-Regular.ttf", "Liberation Mono"},
    {"truetype/liberation/LiberationMono-Bold.ttf", "Liberation Mono"},
    {"truetype/liberation/LiberationMono-Italic.ttf", "Liberation Mono"},
    {"truetype/liberation/LiberationMono-BoldItalic.ttf", "Liberation Mono"},
    {"opentype/noto/NotoSansCJK-Regular.ttc", "Noto Sans CJK SC"},
    {"opentype/noto/NotoSansCJK-Bold.ttc", "Noto Sans CJK SC"},
    {"truetype/noto/NotoSansArabic-Regular.ttf", "Noto Sans Arabic"},
    {"truetype/noto/NotoSansArabic-Bold.ttf", "Noto Sans Arabic"},
    {"truetype/noto/NotoSansHebrew-Regular.ttf", "Noto Sans Hebrew"},
    {"truetype/noto/NotoSansHebrew-Bold.ttf", "Noto Sans Hebrew"},
    {"truetype/noto/NotoSansDevanagari-Regular.ttf", "Noto Sans Devanagari"},
    {"truetype/noto/NotoSansDevanagari-Bold.ttf", "Noto Sans Devanagari"},
    {"truetype/noto/NotoSansThai-Regular.ttf", "Noto Sans Thai"},
    {"truetype/noto/NotoSansThai-Bold.ttf", "Noto Sans Thai"},
};

// Tried in this order for every character the named family lacks: Chinese,
// Japanese and Korean (one face covers Han, kana and Hangul), Arabic,
// Hebrew, Devanagari, Thai. The private configuration appends them to every
// family asked for.
const char* const kFallbackChain[] = {"Noto Sans CJK SC", "Noto Sans Arabic", "Noto Sans Hebrew",
                                      "Noto Sans Devanagari", "Noto Sans Thai"};

struct FontSetup {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    QString dir;    // folder of the main font
    QString error;  // why the pinned fonts cannot be used
};

// Where a pinned file is: at its Debian path below `root`, or directly in
// `root` (a folder holding copies of the files). Nothing but a name is
// looked at here, so a pipe or a device is never opened.
QString locate(const QString& root, const PinnedFont& font, QString* error)
{
    const QString relative = QString::fromLatin1(font.Path);
    const QString name = QFileInfo(relative).fileName();
    for (const QString& candidate : {QDir(root).filePath(relative), QDir(root).filePath(name)}) {
        const QFileInfo info(candidate);
        if (!info.exists()) continue;
        if (!info.isFile()) {
            *error = kMsgFontNotFile.arg(candidate);
            return {};
        }
        return info.absoluteFilePath();
    }
    *error = kMsgFontsMissing.arg(root, name);
    return {};
}

// A folder whose fontconfig cache is valid is read from that cache, without
// opening any of its files. A folder without one (a copy of the fonts, say)
// is never scanned: only the pinned files in it are read, as application
// fonts, so a pipe or a device beside them cannot block the read.
bool cachedFolder(const QString& dir)
{
    const QByteArray path = QFile::encodeName(dir);
    return FcDirCacheValid(reinterpret_cast<const FcChar8*>(path.constData()))
        && QDir(dir).entryList(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

// A fontconfig set holding the pinned files and nothing else: any other file
// of a cached folder is refused by its name.
FcConfig* pinnedConfig(const QStringList& files, QString* error)
{
    QStringList dirs, scanned;
    QByteArray accept;
    for (const QString& f : files) {
        const QString dir = QFileInfo(f).path();
        if (!dirs.contains(dir)) dirs << dir;
        accept += "<glob>" + f.toHtmlEscaped().toUtf8() + "</glob>";
    }
    QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>";
    for (const QString& d : dirs)
        if (cachedFolder(d)) xml += "<dir>" + d.toHtmlEscaped().toUtf8() + "</dir>";
        else
            scanned << d;
    xml += "<match target=\"pattern\"><edit name=\"family\" mode=\"append_last\" binding=\"strong\">";
    for (const char* family : kFallbackChain) xml += QByteArray("<string>") + family + "</string>";
    xml += "</edit></match>";
    xml += "<cachedir>/var/cache/fontconfig</cachedir><cachedir prefix=\"xdg\">fontconfig</cachedir>"
           "<selectfont><acceptfont>"
        + accept
        + "</acceptfont><rejectfont><glob>*</glob></rejectfont></selectfont>"
          "</fontconfig>";
    FcConfig* config = FcConfigCreate();
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.constData()), FcTrue)
        || !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        *error = kMsgFontUnreadable.arg(files.value(0));
        return nullptr;
    }
    for (const QString& f : files) {
        if (!scanned.contains(QFileInfo(f).path())) continue;
        const QByteArray path = QFile::encodeName(f);
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.constData()));
    }
    // Every pinned file must have given fontconfig a face.
    QSet<QString> loaded;
    for (FcSetName which : {FcSetSystem, FcSetApplication}) {
        FcFontSet* set = FcConfigGetFonts(config, which);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                loaded.insert(QFile::decodeName(reinterpret_cast<const char*>(file)));
        }
    }
    for (const QString& f : files) {
        if (!loaded.contains(f)) {
            FcConfigDestroy(config);
            *error = kMsgFontUnreadable.arg(f);
            return nullptr;
        }
    }
    return config;
}

// The family a name is matched to in `config` must be the pinned one.
bool inUse(FcConfig* config, const char* family)
{
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pat, &result);
    FcChar8* found = nullptr;
    const bool same = match && FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch
        && qstrcmp(reinterpret_cast<const char*>(found), family) == 0;
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return same;
}

FontSetup setUp()
{
    FontSetup s;
    const QByteArray env = qgetenv("ZAFREL_FONT_DIR");
    const QString root = env.isEmpty() ? QString::fromLatin1(kDefaultFontRoot) : QString::fromLocal8Bit(env);
    QStringList files;
    for (const PinnedFont& font : kPinned) {
        const QString file = locate(root, font, &s.error);
        if (file.isEmpty()) return s;
        files << file;
    }
    FcConfig* config = pinnedConfig(files, &s.error);
    if (!config) return s;
    for (const PinnedFont& font : kPinned) {
        if (!inUse(config, font.Family)) {
            s.error = kMsgFontNotUsed.arg(QString::fromLatin1(font.Family));
            FcConfigDestroy(config);
            return s;
        }
    }
    s.dir = QFileInfo(files.first()).path();
    s.map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(s.map), config);
    FcConfigDestroy(config);  // the font map keeps its own reference
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(s.map), kPointsPerInch);
    s.context = pango_font_map_create_context(s.map);
    pango_cairo_context_set_resolution(s.context, kPointsPerInch);
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(s.context, opts);
    cairo_font_options_destroy(opts);
    pango_context_set_round_glyph_positions(s.context, FALSE);
    return s;
}

// Found once per process: the environment does not change while it runs.
const FontSetup& fonts()
{
    static const FontSetup kSetup = setUp();
    if (!kSetup.error.isEmpty()) throw Exception(kSetup.error);
    return kSetup;
}

// Whether a line of `layout` starts where Pango inserts a hyphen.
bool breaksInsideWord(PangoLayout* layout)
{
    GSList* lines = pango_layout_get_lines_readonly(layout);
    if (!lines || !lines->next) return false;
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &count);
    const char* text = pango_layout_get_text(layout);
    const char* at = text;
    int offset = 0;  // characters before `at`
    for (GSList* l = lines->next; l; l = l->next) {
        const auto* line = static_cast<const PangoLayoutLine*>(l->data);
        if (line->is_paragraph_start) continue;
        const char* start = text + line->start_index;
        offset += int(g_utf8_pointer_to_offset(at, start));
        at = start;
        if (offset < count && attrs[offset].break_inserts_hyphen) return true;
    }
    return false;
}

PangoAlignment pangoAlign(HAlign a)
{
    switch (a) {
    case HAlign::Center: return PANGO_ALIGN_CENTER;
    case HAlign::Right: return PANGO_ALIGN_RIGHT;
    default: return PANGO_ALIGN_LEFT;
    }
}

}  // namespace

QString TextLayout::MapFamily(const QString& family)
{
    const QString f = family.trimmed().toLower();
    if (f == u"arial" || f == u"helvetica" || f.isEmpty()) return QStringLiteral("Liberation Sans");
    if (f == u"arial narrow") return QStringLiteral("Liberation Sans Narrow");
    if (f == u"times new roman" || f == u"times") return QStringLiteral("Liberation Serif");
    if (f == u"courier new" || f == u"courier") return QStringLiteral("Liberation Mono");
    return family;
}

QString TextLayout::FontDirectory() { return fonts().dir; }

TextLayout::LayoutPtr TextLayout::Create(const PreparedView& view)
{
    LayoutPtr layout(pango_layout_new(fonts().context));
    PangoFontDescription* desc = pango_font_description_new();
    const QByteArray family = MapFamily(view.Font.Family).toUtf8();
    pango_font_description_set_family(desc, family.constData());
    pango_font_description_set_size(desc, int(view.Font.SizePt * PANGO_SCALE + 0.5));
    pango_font_description_set_weight(desc, view.Font.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, view.Font.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout.get(), desc);
    pango_font_description_free(desc);

    const double widthPt = MmToPt(view.Rect.width() - 2 * view.GapX);
    if (view.WordWrap && widthPt > 0) {
        pango_layout_set_width(layout.get(), int(widthPt * PANGO_SCALE));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_alignment(layout.get(), pangoAlign(view.Align));
    pango_layout_set_justify(layout.get(), view.Align == HAlign::Justify);

    // Pango ends a text at its first NUL: one that a stored text holds shows
    // as the replacement character, and the rest of the text prints.
    QString shown = view.Text;
    if (shown.contains(QChar(0))) shown.replace(QChar(0), QChar::ReplacementCharacter);
    if (view.Html) {
        const QByteArray markup = SimpleHtml::ToPangoMarkup(shown).toUtf8();
        pango_layout_set_markup(layout.get(), markup.constData(), int(markup.size()));
    } else {
        const QByteArray text = shown.toUtf8();
        pango_layout_set_text(layout.get(), text.constData(), int(text.size()));
    }
    // A word broken across lines is printed as stored: Pango would add a
    // hyphen where it breaks a word between letters. The attribute that
    // stops it costs a good part of a layout, so only a text that breaks a
    // word that way gets it and is laid out again.
    if (view.WordWrap && breaksInsideWord(layout.get())) {
        PangoAttrList* attrs = pango_layout_get_attributes(layout.get());
        attrs = attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
        pango_layout_set_attributes(layout.get(), attrs);
        pango_attr_list_unref(attrs);
    }
    return layout;
}

namespace {

// Characters laid out at a time when measuring a long text: a few lines of
// the sheet's widest box. Pango shapes what is left of a paragraph again
// for every line it breaks, so a paragraph costs the square of its length;
// pieces this short keep that square small.
constexpr qsizetype kPiece = 1024;

// Where the piece of `plain` that starts at `from` ends: the end of the
// text when little is left, else after a line break or a blank near the end
// of the window, else anywhere but inside a surrogate pair.
qsizetype pieceEnd(const QString& plain, qsizetype from, qsizetype window)
{
    const qsizetype n = plain.size();
    if (n - from <= window) return n;
    const qsizetype end = from + window, half = from + window / 2;
    for (qsizetype i = end; i > half; --i)
        if (plain[i - 1] == u'\n') return i;
    for (qsizetype i = end; i > half; --i)
        if (plain[i - 1] == u' ') return i;
    return plain[end].isLowSurrogate() ? end - 1 : end;
}

}  // namespace

std::vector<TextLine> TextLayout::Lines(const PreparedView& view)
{
    std::vector<TextLine> lines;
    if (view.Text.isEmpty()) return lines;
    const StyledText styled = view.Html ? SimpleHtml::Parse(view.Text) : StyledText{view.Text, {}};
    const QString& plain = styled.Plain;
    PreparedView piece = view;
    qsizetype from = 0, window = kPiece;
    double top = 0;                           // mm, where the piece's first line starts
    std::vector<std::pair<int, double>> got;  // byte index of a line's start, its bottom in points
    for (;;) {
        const qsizetype to = pieceEnd(plain, from, window);
        piece.Text = view.Html ? SimpleHtml::ToHtml(styled, from, to) : plain.mid(from, to - from);
        const LayoutPtr layout = Create(piece);
        got.clear();
        PangoLayoutIter* it = pango_layout_get_iter(layout.get());
        do {
            PangoRectangle extents;
            pango_layout_iter_get_line_extents(it, nullptr, &extents);
            got.emplace_back(pango_layout_iter_get_index(it), double(extents.y + extents.height) / PANGO_SCALE);
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        // The last line of a piece that is not the text's end may change
        // with what follows: it is laid out again at the head of the next.
        const bool last = to >= plain.size();
        const std::size_t keep = last ? got.size() : got.size() - 1;
        if (keep == 0) {
            window *= 2;  // one line longer than the window
            continue;
        }
        // Pango counts bytes of UTF-8; the lines' starts are wanted in
        // UTF-16 units of the plain text.
        const char* utf8 = pango_layout_get_text(layout.get());
        qsizetype units = 0;
        int byte = 0;
        auto unitsAt = [&](int target) {
            for (; byte < target; ++byte) {
                const unsigned char c = static_cast<unsigned char>(utf8[byte]);
                if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
            }
            return units;
        };
        for (std::size_t k = 0; k < keep; ++k)
            lines.push_back({from + unitsAt(got[k].first), top + PtToMm(got[k].second)});
        if (last) break;
        top += PtToMm(got[keep - 1].second);
        from += unitsAt(got[keep].first);
        window = kPiece;
    }
    return lines;
}

namespace {

// The shaped layouts of the texts laid out lately, by what their layout
// depends on. Unit names, column titles and the header block come back row
// after row and page after page, and the layout measures a text right before
// the painter draws it; shaping it again would give the same glyphs. Two
// generations keep what was used recently and bound what a long list holds.
class ShapedCache {
public:
    ShapedCache() = default;
    ShapedCache(const ShapedCache&) = delete;
    ShapedCache& operator=(const ShapedCache&) = delete;
    ~ShapedCache()
    {
        release(recent_);
        release(older_);
    }

    const TextLayout::Shaped& Get(const PreparedView& v)
    {
        TextLayout::Key key(v);
        if (auto it = recent_.constFind(key); it != recent_.constEnd()) return *it;
        TextLayout::Shaped s;
        if (auto old = older_.find(key); old != older_.end()) {
            s = *old;
            older_.erase(old);
        } else {
            s.Layout = TextLayout::Create(v).release();
            pango_layout_get_extents(s.Layout, nullptr, &s.Logical);
        }
        if (recent_.size() >= kGeneration) {
            release(older_);
            older_ = std::move(recent_);
            recent_ = {};
        }
        return *recent_.insert(std::move(key), s);
    }

private:
    // A page of the sheet has about a hundred distinct texts; two pages'
    // worth keep nearly every reuse at a fraction of the memory.
    static constexpr qsizetype kGeneration = 256;

    static void release(QHash<TextLayout::Key, TextLayout::Shaped>& h)
    {
        for (const TextLayout::Shaped& s : std::as_const(h)) g_object_unref(s.Layout);
        h.clear();
    }

    QHash<TextLayout::Key, TextLayout::Shaped> recent_, older_;
};

}  // namespace

const TextLayout::Shaped& TextLayout::Shape(const PreparedView& view)
{
    thread_local ShapedCache cache;
    return cache.Get(view);
}

double TextLayout::TextHeightMm(const PreparedView& view)
{
    if (view.Text.isEmpty()) return 0;
    // A long text is never laid out whole.
    if (view.Text.size() > kPiece) return Lines(view).back().Bottom;
    return PtToMm(double(Shape(view).Logical.height) / PANGO_SCALE);
}

}  // namespace zrep
