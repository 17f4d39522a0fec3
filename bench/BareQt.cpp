// The start-up floor of the road: a bare Qt Widgets program that shows a
// window with a line edit (its text laid out and drawn once, which loads
// Qt's font database) and loads the fonts the sheet is drawn with, as the
// road does: a fontconfig set of the same files from fontconfig's caches,
// Pango over it, one text laid out. Then it ends.
//
//   zbench-bare-qt FONT-ROOT
//
// FONT-ROOT is where Debian puts the font packages (/usr/share/fonts).
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdio>
#include <string>

namespace {

// The sheet's font files (src/report/PinnedFonts.cpp), below the font root.
const char* const kFiles[] = {
    "truetype/liberation/LiberationSans-Regular.ttf",
    "truetype/liberation/LiberationSans-Bold.ttf",
    "truetype/liberation/LiberationSans-Italic.ttf",
    "truetype/liberation/LiberationSans-BoldItalic.ttf",
    "truetype/liberation/LiberationSansNarrow-Regular.ttf",
    "truetype/liberation/LiberationSansNarrow-Bold.ttf",
    "truetype/liberation/LiberationSansNarrow-Italic.ttf",
    "truetype/liberation/LiberationSansNarrow-BoldItalic.ttf",
    "truetype/liberation/LiberationSerif-Regular.ttf",
    "truetype/liberation/LiberationSerif-Bold.ttf",
    "truetype/liberation/LiberationSerif-Italic.ttf",
    "truetype/liberation/LiberationSerif-BoldItalic.ttf",
    "truetype/liberation/LiberationMono-Regular.ttf",
    "truetype/liberation/LiberationMono-Bold.ttf",
    "truetype/liberation/LiberationMono-Italic.ttf",
    "truetype/liberation/LiberationMono-BoldItalic.ttf",
    "opentype/noto/NotoSansCJK-Regular.ttc",
    "opentype/noto/NotoSansCJK-Bold.ttc",
    "truetype/noto/NotoSansArabic-Regular.ttf",
    "truetype/noto/NotoSansArabic-Bold.ttf",
    "truetype/noto/NotoSansHebrew-Regular.ttf",
    "truetype/noto/NotoSansHebrew-Bold.ttf",
    "truetype/noto/NotoSansDevanagari-Regular.ttf",
    "truetype/noto/NotoSansDevanagari-Bold.ttf",
    "truetype/noto/NotoSansThai-Regular.ttf",
    "truetype/noto/NotoSansThai-Bold.ttf",
};

// As the road reads them: a fontconfig set of the font folders, from
// fontconfig's caches, that accepts the sheet's files alone, with the same
// fallback chain.
bool loadSheetFonts(const std::string& root)
{
    std::string dirs, accept;
    for (const char* f : kFiles) {
        const std::string path = root + "/" + f;
        const std::string dir = "<dir>" + path.substr(0, path.rfind('/')) + "</dir>";
        if (dirs.find(dir) == std::string::npos) dirs += dir;
        accept += "<glob>" + path + "</glob>";
    }
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>" + dirs
        + "<match target=\"pattern\"><edit name=\"family\" mode=\"append_last\" binding=\"strong\">"
          "<string>Noto Sans CJK SC</string><string>Noto Sans Arabic</string><string>Noto Sans Hebrew</string>"
          "<string>Noto Sans Devanagari</string><string>Noto Sans Thai</string></edit></match>"
          "<cachedir>/var/cache/fontconfig</cachedir><cachedir prefix=\"xdg\">fontconfig</cachedir>"
          "<selectfont><acceptfont>"
        + accept + "</acceptfont><rejectfont><glob>*</glob></rejectfont></selectfont></fontconfig>";
    FcConfig* config = FcConfigCreate();
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue)
        || !FcConfigBuildFonts(config)) {
        std::fprintf(stderr, "zbench-bare-qt: no se pudieron leer las fuentes de %s\n", root.c_str());
        return false;
    }
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    FcConfigDestroy(config);
    PangoContext* context = pango_font_map_create_context(map);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_from_string("Liberation Sans 9");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "Reporte Firma de Asistencia por Sesiones", -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    pango_font_description_free(font);
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(map);
    return width > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: zbench-bare-qt RAIZ-DE-FUENTES\n");
        return 2;
    }
    const std::string root = argv[1];
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(QStringLiteral("15/12/2026"), &window);
    layout->addWidget(edit);
    window.show();
    const QPixmap drawn = window.grab();
    if (drawn.isNull() || !loadSheetFonts(root)) return 1;
    return 0;
}
