// The render floor: the pages of a display list (zbench-dl) drawn with bare
// Cairo and Pango into a PDF, with the engine's text settings (72 dpi context,
// no hinting, unrounded glyph positions, fonts from one folder). Each image is
// decoded once.
//   zbench-render LIST.dl OUT.pdf
#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;

std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> f;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return f;
        start = tab + 1;
    }
}

std::string unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

void color(cairo_t* cr, const std::string& hex)
{
    const unsigned v = unsigned(std::strtoul(hex.c_str() + 1, nullptr, 16));
    cairo_set_source_rgb(cr, ((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0);
}

void frame(cairo_t* cr, double x, double y, double w, double h, const std::string& sides)
{
    if (sides == "-") return;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    for (char s : sides) {
        if (s == 'L') { cairo_move_to(cr, x, y); cairo_line_to(cr, x, y + h); }
        if (s == 'R') { cairo_move_to(cr, x + w, y); cairo_line_to(cr, x + w, y + h); }
        if (s == 'T') { cairo_move_to(cr, x, y); cairo_line_to(cr, x + w, y); }
        if (s == 'B') { cairo_move_to(cr, x, y + h); cairo_line_to(cr, x + w, y + h); }
    }
    cairo_stroke(cr);
}

PangoContext* makeContext(const std::string& dir)
{
    PangoFontMap* map = pango_cairo_font_map_new();
    if (!dir.empty()) {
        const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig><dir>" + dir
            + "</dir><cachedir>/var/cache/fontconfig</cachedir><cachedir prefix=\"xdg\">fontconfig</cachedir>"
              "</fontconfig>";
        FcConfig* config = FcConfigCreate();
        if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue)
            && FcConfigBuildFonts(config))
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
        FcConfigDestroy(config);
    }
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72);
    PangoContext* ctx = pango_font_map_create_context(map);
    pango_cairo_context_set_resolution(ctx, 72);
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(ctx, opts);
    cairo_font_options_destroy(opts);
    pango_context_set_round_glyph_positions(ctx, FALSE);
    return ctx;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zbench-render LIST.dl OUT.pdf\n");
        return 2;
    }
    // The list is drawn as it is read: nothing but Cairo's own state grows
    // with the number of views.
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    PangoContext* ctx = nullptr;
    cairo_surface_t* pdf = cairo_pdf_surface_create(argv[2], 595.28, 841.89);
    cairo_t* cr = cairo_create(pdf);
    std::map<std::string, cairo_surface_t*> images;
    bool started = false;
    long views = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const std::vector<std::string> f = split(line);
        if (f[0] == "F") {
            ctx = makeContext(f.size() > 1 ? f[1] : std::string());
        } else if (f[0] == "P") {
            if (started) cairo_show_page(cr);
            started = true;
            cairo_pdf_surface_set_size(pdf, std::stod(f[1]) * kPtPerMm, std::stod(f[2]) * kPtPerMm);
        } else if (f[0] == "T" && f.size() >= 19) {
            ++views;
            const double x = std::stod(f[1]) * kPtPerMm, y = std::stod(f[2]) * kPtPerMm;
            const double w = std::stod(f[3]) * kPtPerMm, h = std::stod(f[4]) * kPtPerMm;
            if (f[6] != "-") {
                color(cr, f[6]);
                cairo_rectangle(cr, x, y, w, h);
                cairo_fill(cr);
            }
            const std::string text = unescape(f[18]);
            if (!text.empty()) {
                const double gapX = std::stod(f[15]) * kPtPerMm, gapY = std::stod(f[16]) * kPtPerMm;
                PangoLayout* layout = pango_layout_new(ctx);
                PangoFontDescription* desc = pango_font_description_new();
                pango_font_description_set_family(desc, f[8].c_str());
                pango_font_description_set_size(desc, int(std::stod(f[9]) * PANGO_SCALE + 0.5));
                pango_font_description_set_weight(desc, f[10] == "1" ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
                pango_font_description_set_style(desc, f[11] == "1" ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
                pango_layout_set_font_description(layout, desc);
                pango_font_description_free(desc);
                const bool wrap = f[14] == "1";
                const double innerW = w - 2 * gapX;
                if (wrap && innerW > 0) {
                    pango_layout_set_width(layout, int(innerW * PANGO_SCALE));
                    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
                }
                const char a = f[12][0];
                pango_layout_set_alignment(layout, a == 'c' ? PANGO_ALIGN_CENTER : a == 'r' ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
                pango_layout_set_justify(layout, a == 'j');
                if (f[17] == "1") pango_layout_set_markup(layout, text.data(), int(text.size()));
                else pango_layout_set_text(layout, text.data(), int(text.size()));
                PangoRectangle logical;
                pango_layout_get_extents(layout, nullptr, &logical);
                const double textH = double(logical.height) / PANGO_SCALE, textW = double(logical.width) / PANGO_SCALE;
                double tx = x + gapX, ty = y + gapY;
                const char va = f[13][0];
                if (va == 'c') ty += (h - 2 * gapY - textH) / 2;
                else if (va == 'b') ty += h - 2 * gapY - textH;
                if (!wrap) {
                    if (a == 'c') tx += (innerW - textW) / 2;
                    else if (a == 'r') tx += innerW - textW;
                }
                cairo_save(cr);
                cairo_rectangle(cr, x, y, w, h);
                cairo_clip(cr);
                color(cr, f[7]);
                cairo_move_to(cr, tx, ty);
                pango_cairo_show_layout(cr, layout);
                cairo_restore(cr);
                g_object_unref(layout);
            }
            frame(cr, x, y, w, h, f[5]);
        } else if (f[0] == "I" && f.size() >= 9) {
            ++views;
            const double x = std::stod(f[1]) * kPtPerMm, y = std::stod(f[2]) * kPtPerMm;
            const double w = std::stod(f[3]) * kPtPerMm, h = std::stod(f[4]) * kPtPerMm;
            if (f.size() > 9 && !f[9].empty()) {
                cairo_surface_t*& img = images[f[9]];
                if (!img) img = cairo_image_surface_create_from_png(f[9].c_str());
                const int iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
                if (iw > 0 && ih > 0 && w > 0 && h > 0) {
                    double sx = w / iw, sy = h / ih;
                    if (f[8] != "1") sx = sy = 72.0 / 96.0;
                    else if (f[7] == "1") sx = sy = std::min(sx, sy);
                    double ix = x, iy = y;
                    if (f[6] == "1") {
                        ix += (w - iw * sx) / 2;
                        iy += (h - ih * sy) / 2;
                    }
                    cairo_save(cr);
                    cairo_rectangle(cr, x, y, w, h);
                    cairo_clip(cr);
                    cairo_translate(cr, ix, iy);
                    cairo_scale(cr, sx, sy);
                    cairo_set_source_surface(cr, img, 0, 0);
                    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
                    cairo_paint(cr);
                    cairo_restore(cr);
                }
            }
            frame(cr, x, y, w, h, f[5]);
        }
    }
    if (started) cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    const cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    for (auto& [path, img] : images) cairo_surface_destroy(img);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::fprintf(stderr, "views=%ld work_ms=%.3f\n", views, ms);
    return status == CAIRO_STATUS_SUCCESS ? 0 : 1;
}
