#include "report/PinnedFonts.h"

#include "clib/Exceptions.h"
#include "report/Units.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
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
    // Each family once: its files follow one another in the list.
    const char* checked = nullptr;
    for (const PinnedFont& font : kPinned) {
        if (checked && qstrcmp(checked, font.Family) == 0) continue;
        checked = font.Family;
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

}  // namespace

PangoContext* PinnedFonts::Context() { return fonts().context; }

QString PinnedFonts::MapFamily(const QString& family)
{
    const QString f = family.trimmed().toLower();
    if (f == u"arial" || f == u"helvetica" || f.isEmpty()) return QStringLiteral("Liberation Sans");
    if (f == u"arial narrow") return QStringLiteral("Liberation Sans Narrow");
    if (f == u"times new roman" || f == u"times") return QStringLiteral("Liberation Serif");
    if (f == u"courier new" || f == u"courier") return QStringLiteral("Liberation Mono");
    return family;
}

QString PinnedFonts::Directory() { return fonts().dir; }

}  // namespace zrep
