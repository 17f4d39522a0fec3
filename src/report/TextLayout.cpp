#include "report/TextLayout.h"

#include "report/SimpleHtml.h"
#include "report/Units.h"

#include <QByteArray>
#include <QFileInfo>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace zrep {
namespace {

struct FontSetup {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    QString dir;
};

QString liberationDir()
{
    const QByteArray env = qgetenv("ZAFREL_FONT_DIR");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    // Ask the system's fontconfig where Liberation Sans lives.
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans"));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    QString dir;
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch
        && QByteArray(reinterpret_cast<const char*>(family)) == "Liberation Sans"
        && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        dir = QFileInfo(QString::fromLocal8Bit(reinterpret_cast<const char*>(file))).path();
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return dir;
}

const FontSetup& fonts()
{
    static const FontSetup setup = [] {
        FontSetup s;
        s.map = pango_cairo_font_map_new();
        s.dir = liberationDir();
        if (!s.dir.isEmpty() && PANGO_IS_FC_FONT_MAP(s.map)) {
            // The folder alone, with the system's caches so nothing is rescanned.
            const QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig><dir>"
                + s.dir.toHtmlEscaped().toUtf8()
                + "</dir><cachedir>/var/cache/fontconfig</cachedir><cachedir prefix=\"xdg\">fontconfig</cachedir>"
                  "</fontconfig>";
            FcConfig* config = FcConfigCreate();
            if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.constData()), FcTrue)
                && FcConfigBuildFonts(config)) {
                pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(s.map), config);
            } else {
                s.dir.clear();
            }
            FcConfigDestroy(config);  // the font map keeps its own reference
        }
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
    }();
    return setup;
}

PangoAlignment pangoAlign(HAlign a)
{
    switch (a) {
    case HAlign::Center: return PANGO_ALIGN_CENTER;
    case HAlign::Right: return PANGO_ALIGN_RIGHT;
    default: return PANGO_ALIGN_LEFT;
    }
}

} // namespace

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

    if (view.Html) {
        const QByteArray markup = SimpleHtml::ToPangoMarkup(view.Text).toUtf8();
        pango_layout_set_markup(layout.get(), markup.constData(), int(markup.size()));
    } else {
        const QByteArray text = view.Text.toUtf8();
        pango_layout_set_text(layout.get(), text.constData(), int(text.size()));
    }
    return layout;
}

double TextLayout::TextHeightMm(const PreparedView& view)
{
    if (view.Text.isEmpty()) return 0;
    const LayoutPtr layout = Create(view);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return PtToMm(double(logical.height) / PANGO_SCALE);
}

} // namespace zrep
