// The lean floor of the report road: one process that replays the road's
// statements through the bare driver (the SQLite C API, or libpq when built
// with ZBENCH_PG), holds the rows the sheet is made of, and draws the road's
// own pages with bare Cairo and Pango into a tagged PDF (the same structure
// elements and document information as the road's), finished by the road's
// own finishing stage (report/PdfFinish.h, plain C++ over libqpdf: artifacts,
// descriptions, the catalog's entries, the XMP packet). Start-up is paid
// once, as the road pays it once.
//
//   zbench-floor-sqlite DB      [options]      zbench-floor-pg CONNINFO [options]
//     --trace FILE        the statements to replay (ZHOST_TRACE_STATEMENTS)
//     --one-transaction   all of them inside one read transaction
//                         (PostgreSQL: repeatable read, read only)
//     --pipeline          PostgreSQL: sent in libpq's pipeline mode, a sync
//                         every 100 statements (the values are all known)
//     --dl FILE --pdf OUT the pages to draw (zbench-dl) and the PDF to write
//
// Both inputs are read and parsed before anything is timed. On standard error
// it prints key=value pairs: parse_ms (to subtract from the process's wall
// time), connect_ms, data_ms, render_ms (drawing with Cairo), finish_ms (the
// finishing stage, on what Cairo wrote), client_cpu_ms and, on PostgreSQL,
// server_cpu_ms (the backend's CPU time during the replay), base_kb (the
// resident set once the inputs are read and the connection is open) and
// peak_kb (the high-water mark after it, with the peak reset at base).
#include "bench/DisplayList.h"
#include "bench/Trace.h"
#include "report/PdfFinish.h"

#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#ifdef ZBENCH_PG
#include <libpq-fe.h>
#else
#include <sqlite3.h>
#endif

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

long statusKb(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0) kb = std::strtol(line + n, nullptr, 10);
    std::fclose(f);
    return kb;
}

// The high-water mark starts again from the present resident set.
void resetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

[[noreturn]] void die(const char* what, const char* detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail);
    std::exit(1);
}

// The rows the sheet is made of, each held once: a result replaces the one
// of the same statement and values (the road opens the attendee list three
// times and derives every row again each time). A row is its values packed
// in one string.
class HeldRows {
public:
    void Begin(const zbench::Statement& st)
    {
        const auto id = ids_.emplace(st.Sql, ids_.size()).first->second;
        key_ = std::to_string(id);
        for (const zbench::Value& v : st.Values) {
            key_ += '\t';
            key_ += v.Kind;
            key_ += v.Text;
        }
        current_ = &results_[key_];
        current_->clear();
    }
    void Row(std::string row)
    {
        ++rows_;
        current_->push_back(std::move(row));
    }
    long Rows() const { return rows_; }
    size_t Held() const
    {
        size_t n = 0;
        for (const auto& [k, r] : results_) n += r.size();
        return n;
    }

private:
    std::unordered_map<std::string, size_t> ids_;  // statement text -> its number
    std::unordered_map<std::string, std::vector<std::string>> results_;
    std::vector<std::string>* current_ = nullptr;
    std::string key_;
    long rows_ = 0;
};

#ifdef ZBENCH_PG
// "?" outside quoted literals becomes $n, as the road numbers them.
std::string numbered(const std::string& sql)
{
    std::string out;
    int n = 0;
    char quote = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            out += '$' + std::to_string(++n);
            continue;
        }
        out += c;
    }
    return out;
}

class Driver {
public:
    explicit Driver(const char* conninfo)
    {
        conn_ = PQconnectdb(conninfo);
        if (PQstatus(conn_) != CONNECTION_OK) die("connect", PQerrorMessage(conn_));
    }
    ~Driver() { PQfinish(conn_); }

    // The backend's own CPU time, read from /proc: it runs on this machine.
    double ServerCpuMs() const
    {
        const std::string path = "/proc/" + std::to_string(PQbackendPID(conn_)) + "/stat";
        FILE* f = std::fopen(path.c_str(), "r");
        if (!f) return -1;
        char buf[1024];
        const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        buf[n] = 0;
        const char* p = std::strrchr(buf, ')');
        if (!p) return -1;
        // Fields after the command: state is the 3rd, utime the 14th, stime the 15th.
        long utime = 0, stime = 0;
        int field = 2;
        for (const char* q = p + 1; *q; ++q)
            if (*q == ' ') {
                ++field;
                if (field == 14) utime = std::strtol(q + 1, nullptr, 10);
                if (field == 15) stime = std::strtol(q + 1, nullptr, 10);
            }
        return (utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    }

    void Replay(const std::vector<zbench::Statement>& trace, bool oneTransaction, bool pipeline, HeldRows& held)
    {
        if (oneTransaction) command("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        if (pipeline) {
            if (!PQenterPipelineMode(conn_)) die("pipeline", PQerrorMessage(conn_));
            const size_t batch = 100;
            for (size_t from = 0; from < trace.size(); from += batch) {
                const size_t to = std::min(trace.size(), from + batch);
                std::vector<bool> prepares;
                for (size_t i = from; i < to; ++i) {
                    const bool fresh = prepared_.find(trace[i].Sql) == prepared_.end();
                    const std::string& name = nameOf(trace[i].Sql);
                    if (fresh && !PQsendPrepare(conn_, name.c_str(), numbered(trace[i].Sql).c_str(), 0, nullptr))
                        die("prepare", PQerrorMessage(conn_));
                    prepares.push_back(fresh);
                    bindValues(trace[i]);
                    if (!PQsendQueryPrepared(conn_, name.c_str(), int(values_.size()), values_.data(), nullptr, nullptr,
                                             0))
                        die("execute", PQerrorMessage(conn_));
                }
                if (!PQpipelineSync(conn_)) die("sync", PQerrorMessage(conn_));
                for (size_t i = from; i < to; ++i) {
                    if (prepares[i - from]) check(nextResult(), PGRES_COMMAND_OK, "prepare");
                    PGresult* r = nextResult();
                    take(trace[i], r, held);
                }
                PGresult* sync = PQgetResult(conn_);
                if (PQresultStatus(sync) != PGRES_PIPELINE_SYNC) die("sync", PQerrorMessage(conn_));
                PQclear(sync);
            }
            if (!PQexitPipelineMode(conn_)) die("pipeline", PQerrorMessage(conn_));
        } else {
            for (const zbench::Statement& st : trace) {
                const bool fresh = prepared_.find(st.Sql) == prepared_.end();
                const std::string& name = nameOf(st.Sql);
                if (fresh)
                    check(PQprepare(conn_, name.c_str(), numbered(st.Sql).c_str(), 0, nullptr), PGRES_COMMAND_OK,
                          "prepare");
                bindValues(st);
                take(st, PQexecPrepared(conn_, name.c_str(), int(values_.size()), values_.data(), nullptr, nullptr, 0),
                     held);
            }
        }
        if (oneTransaction) command("COMMIT");
    }
    size_t Distinct() const { return prepared_.size(); }

private:
    const std::string& nameOf(const std::string& sql)
    {
        auto it = prepared_.find(sql);
        if (it == prepared_.end()) it = prepared_.emplace(sql, "zb" + std::to_string(prepared_.size() + 1)).first;
        return it->second;
    }
    void bindValues(const zbench::Statement& st)
    {
        values_.clear();
        for (const zbench::Value& v : st.Values) values_.push_back(v.Kind == 'N' ? nullptr : v.Text.c_str());
    }
    PGresult* nextResult()
    {
        PGresult* r = PQgetResult(conn_);
        if (!r) die("result", "missing");
        PGresult* end = PQgetResult(conn_);  // the null that closes each result in a pipeline
        if (end) die("result", "more than one");
        return r;
    }
    void check(PGresult* r, ExecStatusType want, const char* what)
    {
        if (PQresultStatus(r) != want) die(what, PQresultErrorMessage(r));
        PQclear(r);
    }
    void command(const char* sql) { check(PQexec(conn_, sql), PGRES_COMMAND_OK, sql); }
    void take(const zbench::Statement& st, PGresult* r, HeldRows& held)
    {
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
            die("execute", PQresultErrorMessage(r));
        held.Begin(st);
        const int n = PQntuples(r), cols = PQnfields(r);
        for (int i = 0; i < n; ++i) {
            std::string row;
            for (int c = 0; c < cols; ++c) {
                row.append(PQgetvalue(r, i, c), size_t(PQgetlength(r, i, c)));
                row += '\0';
            }
            held.Row(std::move(row));
        }
        PQclear(r);
    }

    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_;  // text -> statement name
    std::vector<const char*> values_;
};
#else
class Driver {
public:
    explicit Driver(const char* path)
    {
        if (sqlite3_open_v2(path, &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) die("open", sqlite3_errmsg(db_));
        sqlite3_busy_timeout(db_, 5000);
        // The road's connections order the attendee list by bytes, under
        // the name C.
        sqlite3_create_collation_v2(
            db_, "C", SQLITE_UTF8, nullptr,
            [](void*, int n1, const void* a, int n2, const void* b) {
                const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
                return c != 0 ? c : n1 - n2;
            },
            nullptr);
    }
    ~Driver()
    {
        for (auto& [sql, stmt] : prepared_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    double ServerCpuMs() const { return -1; }

    void Replay(const std::vector<zbench::Statement>& trace, bool oneTransaction, bool, HeldRows& held)
    {
        if (oneTransaction) command("BEGIN");
        for (const zbench::Statement& st : trace) {
            sqlite3_stmt*& stmt = prepared_[st.Sql];
            if (!stmt
                && sqlite3_prepare_v3(db_, st.Sql.c_str(), int(st.Sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                      nullptr)
                    != SQLITE_OK)
                die("prepare", sqlite3_errmsg(db_));
            for (size_t i = 0; i < st.Values.size(); ++i) {
                const zbench::Value& v = st.Values[i];
                const int n = int(i + 1);
                switch (v.Kind) {
                case 'I': sqlite3_bind_int64(stmt, n, std::strtoll(v.Text.c_str(), nullptr, 10)); break;
                case 'F': sqlite3_bind_double(stmt, n, std::strtod(v.Text.c_str(), nullptr)); break;
                case 'T': sqlite3_bind_text(stmt, n, v.Text.data(), int(v.Text.size()), SQLITE_STATIC); break;
                default: sqlite3_bind_null(stmt, n);
                }
            }
            held.Begin(st);
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                std::string row;
                const int cols = sqlite3_column_count(stmt);
                for (int c = 0; c < cols; ++c) {
                    const int type = sqlite3_column_type(stmt, c);
                    if (type == SQLITE_INTEGER) row += std::to_string(sqlite3_column_int64(stmt, c));
                    else if (type == SQLITE_FLOAT)
                        row += std::to_string(sqlite3_column_double(stmt, c));
                    else if (type != SQLITE_NULL)
                        row.append(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                   size_t(sqlite3_column_bytes(stmt, c)));
                    row += '\0';
                }
                held.Row(std::move(row));
            }
            if (rc != SQLITE_DONE) die("step", sqlite3_errmsg(db_));
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
        if (oneTransaction) command("COMMIT");
    }
    size_t Distinct() const { return prepared_.size(); }

private:
    void command(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) die(sql, sqlite3_errmsg(db_));
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> prepared_;
};
#endif

// ---- drawing ---------------------------------------------------------------

constexpr double kPtPerMm = 72.0 / 25.4;

void setColor(cairo_t* cr, const std::string& hex)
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
        if (s == 'L') {
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x, y + h);
        }
        if (s == 'R') {
            cairo_move_to(cr, x + w, y);
            cairo_line_to(cr, x + w, y + h);
        }
        if (s == 'T') {
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + w, y);
        }
        if (s == 'B') {
            cairo_move_to(cr, x, y + h);
            cairo_line_to(cr, x + w, y + h);
        }
    }
    cairo_stroke(cr);
}

// The engine's text settings: a 72 dpi context, no hinting, unrounded glyph
// positions, the fonts of one folder.
PangoContext* makeContext(const std::string& dir)
{
    PangoFontMap* map = pango_cairo_font_map_new();
    if (!dir.empty()) {
        const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig><dir>"
            + dir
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
    g_object_unref(map);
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

// A shaped text, kept while it is drawn again soon: two generations of at
// most kGeneration layouts, as a lean program would bound what it keeps.
struct Shaped {
    PangoLayout* Layout = nullptr;
    double W = 0, H = 0;
};

class Layouts {
public:
    explicit Layouts(PangoContext* ctx) : ctx_(ctx) {}
    ~Layouts()
    {
        clear(young_);
        clear(old_);
    }
    long Shapings() const { return shapings_; }

    const Shaped& Get(const zbench::View& v, double innerW)
    {
        key_.assign(v.Text);
        key_ += '\x1f';
        key_ += v.Family;
        char tail[96];
        std::snprintf(tail, sizeof tail, "\x1f%g %d%d%d%d%c %g", v.SizePt, v.Bold, v.Italic, v.Wrap, v.Markup, v.Align,
                      v.Wrap ? innerW : 0.0);
        key_ += tail;
        if (auto it = young_.find(key_); it != young_.end()) return it->second;
        if (auto it = old_.find(key_); it != old_.end()) {
            Shaped s = it->second;
            old_.erase(it);
            return insert(s);
        }
        ++shapings_;
        Shaped s;
        s.Layout = pango_layout_new(ctx_);
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, v.Family.c_str());
        pango_font_description_set_size(desc, int(v.SizePt * PANGO_SCALE + 0.5));
        pango_font_description_set_weight(desc, v.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(desc, v.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(s.Layout, desc);
        pango_font_description_free(desc);
        if (v.Wrap && innerW > 0) {
            pango_layout_set_width(s.Layout, int(innerW * PANGO_SCALE));
            pango_layout_set_wrap(s.Layout, PANGO_WRAP_WORD_CHAR);
        }
        pango_layout_set_alignment(s.Layout,
                                   v.Align == 'c'       ? PANGO_ALIGN_CENTER
                                       : v.Align == 'r' ? PANGO_ALIGN_RIGHT
                                                        : PANGO_ALIGN_LEFT);
        pango_layout_set_justify(s.Layout, v.Align == 'j');
        if (v.Markup) pango_layout_set_markup(s.Layout, v.Text.data(), int(v.Text.size()));
        else
            pango_layout_set_text(s.Layout, v.Text.data(), int(v.Text.size()));
        PangoRectangle logical;
        pango_layout_get_extents(s.Layout, nullptr, &logical);
        s.W = double(logical.width) / PANGO_SCALE;
        s.H = double(logical.height) / PANGO_SCALE;
        return insert(s);
    }

private:
    static constexpr size_t kGeneration = 256;
    using Map = std::unordered_map<std::string, Shaped>;
    static void clear(Map& m)
    {
        for (auto& [k, s] : m) g_object_unref(s.Layout);
        m.clear();
    }
    const Shaped& insert(const Shaped& s)
    {
        if (young_.size() >= kGeneration) {
            clear(old_);
            old_.swap(young_);
        }
        return young_.emplace(key_, s).first->second;
    }

    PangoContext* ctx_;
    Map young_, old_;
    std::string key_;
    long shapings_ = 0;
};

cairo_status_t keep(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// What Cairo wrote, finished as the road finishes it, into `path`.
void finish(const std::string& cairoPdf, const zbench::DisplayList& dl, const char* path)
{
    zrep::PdfFinishing finishing;
    finishing.Language = dl.Language;
    for (const zbench::DisplayList::Note& n : dl.Notes)
        finishing.Elements.push_back({n.Tag, n.Alt, n.ColSpan, n.PartOf});
    FILE* f = std::fopen(path, "wb");
    if (!f) die("pdf", path);
    try {
        zrep::FinishPdf(cairoPdf, finishing, [f](std::string_view piece) {
            return std::fwrite(piece.data(), 1, piece.size(), f) == piece.size();
        });
    } catch (const zrep::PdfFinishError& e) {
        die("finish", e.what());
    }
    if (std::fclose(f) != 0) die("pdf", path);
}

cairo_pdf_metadata_t metadataKey(const std::string& name)
{
    return name == "Title"  ? CAIRO_PDF_METADATA_TITLE
        : name == "Subject" ? CAIRO_PDF_METADATA_SUBJECT
        : name == "Author"  ? CAIRO_PDF_METADATA_AUTHOR
                            : CAIRO_PDF_METADATA_CREATOR;
}

// Draws the list into `cairoPdf`, tagged as the road tags it; returns the
// number of shaped texts.
long render(const zbench::DisplayList& dl, std::string& cairoPdf, int& pages)
{
    PangoContext* ctx = makeContext(dl.FontDir);
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(keep, &cairoPdf, 595.28, 841.89);
    for (const auto& [key, value] : dl.Info) cairo_pdf_surface_set_metadata(pdf, metadataKey(key), value.c_str());
    cairo_t* cr = cairo_create(pdf);
    std::unordered_map<std::string, cairo_surface_t*> images;
    long shapings = 0;
    {
        Layouts layouts(ctx);
        pages = 0;
        for (const zbench::View& v : dl.Views) {
            if (v.Kind == 'P') {
                if (pages++) cairo_show_page(cr);
                cairo_pdf_surface_set_size(pdf, v.W * kPtPerMm, v.H * kPtPerMm);
                continue;
            }
            if (v.Kind == 'B') {
                cairo_tag_begin(cr, v.Text.c_str(), nullptr);
                continue;
            }
            if (v.Kind == 'E') {
                cairo_tag_end(cr, v.Text.c_str());
                continue;
            }
            const double x = v.X * kPtPerMm, y = v.Y * kPtPerMm, w = v.W * kPtPerMm, h = v.H * kPtPerMm;
            if (v.Kind == 'T') {
                if (v.Fill != "-") {
                    setColor(cr, v.Fill);
                    cairo_rectangle(cr, x, y, w, h);
                    cairo_fill(cr);
                }
                if (!v.Text.empty()) {
                    const double gapX = v.GapX * kPtPerMm, gapY = v.GapY * kPtPerMm;
                    const double innerW = w - 2 * gapX;
                    const Shaped& s = layouts.Get(v, innerW);
                    double tx = x + gapX, ty = y + gapY;
                    if (v.VAlign == 'c') ty += (h - 2 * gapY - s.H) / 2;
                    else if (v.VAlign == 'b')
                        ty += h - 2 * gapY - s.H;
                    if (!v.Wrap) {
                        if (v.Align == 'c') tx += (innerW - s.W) / 2;
                        else if (v.Align == 'r')
                            tx += innerW - s.W;
                    }
                    cairo_save(cr);
                    cairo_rectangle(cr, x, y, w, h);
                    cairo_clip(cr);
                    setColor(cr, v.Color);
                    cairo_move_to(cr, tx, ty);
                    pango_cairo_show_layout(cr, s.Layout);
                    cairo_restore(cr);
                }
            } else if (!v.Text.empty()) {
                cairo_surface_t*& img = images[v.Text];
                if (!img) img = cairo_image_surface_create_from_png(v.Text.c_str());
                const int iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
                if (iw > 0 && ih > 0 && w > 0 && h > 0) {
                    double sx = w / iw, sy = h / ih;
                    if (!v.Stretched) sx = sy = 72.0 / 96.0;
                    else if (v.KeepAspect)
                        sx = sy = std::min(sx, sy);
                    double ix = x, iy = y;
                    if (v.Center) {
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
            frame(cr, x, y, w, h, v.Frame);
        }
        if (pages) cairo_show_page(cr);
        shapings = layouts.Shapings();
    }
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    const cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    for (auto& [path, img] : images) cairo_surface_destroy(img);
    g_object_unref(ctx);
    if (status != CAIRO_STATUS_SUCCESS) die("pdf", cairo_status_to_string(status));
    return shapings;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* target = nullptr;
    const char *tracePath = nullptr, *dlPath = nullptr, *pdfPath = nullptr;
    bool oneTransaction = false, pipeline = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--trace" && i + 1 < argc) tracePath = argv[++i];
        else if (a == "--dl" && i + 1 < argc)
            dlPath = argv[++i];
        else if (a == "--pdf" && i + 1 < argc)
            pdfPath = argv[++i];
        else if (a == "--one-transaction")
            oneTransaction = true;
        else if (a == "--pipeline")
            pipeline = true;
        else if (!target && a[0] != '-')
            target = argv[i];
        else
            target = nullptr, i = argc;
    }
    if ((!tracePath && !dlPath) || (tracePath && !target) || (!dlPath != !pdfPath)) {
        std::fprintf(stderr,
                     "usage: zbench-floor-* DB|CONNINFO [--trace FILE [--one-transaction] [--pipeline]] "
                     "[--dl FILE --pdf OUT]\n");
        return 2;
    }

    const auto t0 = Clock::now();
    std::vector<zbench::Statement> trace;
    if (tracePath) trace = zbench::ReadTrace(tracePath);
    zbench::DisplayList dl;
    if (dlPath) dl = zbench::ReadDisplayList(dlPath);
    const double parseMs = msSince(t0);

    const auto t1 = Clock::now();
    std::unique_ptr<Driver> driver;
    if (tracePath) driver = std::make_unique<Driver>(target);
    const double connectMs = msSince(t1);
    // What reading the inputs freed goes back to the system, so that the
    // rows held later take new pages and show in the peak.
    malloc_trim(0);
    resetPeak();
    const long baseKb = statusKb("VmRSS:");

    HeldRows held;
    const double cpu0 = cpuMs();
    const double server0 = driver ? driver->ServerCpuMs() : -1;
    const auto t2 = Clock::now();
    if (driver) driver->Replay(trace, oneTransaction, pipeline, held);
    const double dataMs = msSince(t2);
    const double clientCpuMs = cpuMs() - cpu0;
    const double serverCpuMs = server0 >= 0 ? driver->ServerCpuMs() - server0 : -1;

    const auto t3 = Clock::now();
    int pages = 0;
    std::string cairoPdf;
    const long shapings = dlPath ? render(dl, cairoPdf, pages) : 0;
    const double renderMs = msSince(t3);
    const auto t4 = Clock::now();
    if (dlPath) finish(cairoPdf, dl, pdfPath);
    const double finishMs = msSince(t4);
    const long peakKb = statusKb("VmHWM:");

    std::fprintf(stderr,
                 "statements=%zu distinct=%zu rows=%ld held_rows=%zu views=%zu pages=%d shapings=%ld parse_ms=%.3f "
                 "connect_ms=%.3f data_ms=%.3f client_cpu_ms=%.3f server_cpu_ms=%.3f render_ms=%.3f finish_ms=%.3f "
                 "base_kb=%ld peak_kb=%ld\n",
                 trace.size(), driver ? driver->Distinct() : 0, held.Rows(), held.Held(), dl.Views.size(), pages,
                 shapings, parseMs, connectMs, dataMs, clientCpuMs, serverCpuMs, renderMs, finishMs, baseKb, peakKb);
    return 0;
}
