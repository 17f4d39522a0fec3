// Turns a prepared report saved by zhost (ZHOST_SAVE_PREPARED) into the inputs
// of the render floor and of the peer, outside any measurement:
//   OUT.dl     a plain display list, one view a line (zbench-render reads it)
//   OUT-N.png  its images, one file per distinct image
//   OUT.html   the same sheet as an HTML table with CSS, for headless Chromium
//   zbench-dl PREPARED.json OUT
#include "report/PreparedReport.h"
#include "report/SimpleHtml.h"
#include "report/TextLayout.h"
#include "clib/Exceptions.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <map>

using namespace zrep;

namespace {

QString esc(QString s)
{
    s.replace(u'\\', u"\\\\"_qs).replace(u'\t', u"\\t"_qs).replace(u'\n', u"\\n"_qs).replace(u'\r', u"\\r"_qs);
    return s;
}

const char* alignName(HAlign a) { return a == HAlign::Center ? "c" : a == HAlign::Right ? "r" : a == HAlign::Justify ? "j" : "l"; }
const char* valignName(VAlign a) { return a == VAlign::Center ? "c" : a == VAlign::Bottom ? "b" : "t"; }

QString frameCss(const PreparedView& v)
{
    QString s;
    const auto side = [&](bool on, const char* name) {
        if (on) s += QStringLiteral("border-%1:0.5pt solid #000;").arg(QLatin1String(name));
    };
    side(v.Frame.Left, "left");
    side(v.Frame.Right, "right");
    side(v.Frame.Top, "top");
    side(v.Frame.Bottom, "bottom");
    return s;
}

QString textCss(const PreparedView& v)
{
    QString s = QStringLiteral("font:%1 %2 %3pt '%4';color:%5;padding:%6mm %7mm;")
                    .arg(v.Font.Italic ? u"italic"_qs : u"normal"_qs, v.Font.Bold ? u"bold"_qs : u"normal"_qs)
                    .arg(v.Font.SizePt)
                    .arg(TextLayout::MapFamily(v.Font.Family), v.Font.Color.name())
                    .arg(v.GapY)
                    .arg(v.GapX);
    s += QStringLiteral("text-align:%1;").arg(v.Align == HAlign::Center  ? u"center"_qs
                                              : v.Align == HAlign::Right ? u"right"_qs
                                              : v.Align == HAlign::Justify ? u"justify"_qs
                                                                           : u"left"_qs);
    s += QStringLiteral("vertical-align:%1;").arg(v.VertAlign == VAlign::Center   ? u"middle"_qs
                                                  : v.VertAlign == VAlign::Bottom ? u"bottom"_qs
                                                                                  : u"top"_qs);
    if (!v.WordWrap) s += u"white-space:nowrap;"_qs;
    if (v.Fill) s += QStringLiteral("background:%1;").arg(v.Fill->name());
    return s;
}

QString content(const PreparedView& v)
{
    if (v.ViewKind == PreparedView::Kind::Picture) {
        if (v.Image.isEmpty()) return {};
        return QStringLiteral("<img src=\"data:image/png;base64,%1\" style=\"width:100%;height:100%;object-fit:contain\">")
            .arg(QString::fromLatin1(v.Image.toBase64()));
    }
    return v.Html ? v.Text : v.Text.toHtmlEscaped();
}

// A block of views placed as on paper, relative to `top`.
void block(QTextStream& h, const std::vector<const PreparedView*>& views, double left, double top, double height)
{
    h << "<div style=\"position:relative;height:" << height << "mm\">";
    for (const PreparedView* v : views) {
        h << "<div style=\"position:absolute;box-sizing:border-box;overflow:hidden;left:" << v->Rect.x() - left
          << "mm;top:" << v->Rect.y() - top << "mm;width:" << v->Rect.width() << "mm;height:" << v->Rect.height()
          << "mm;" << frameCss(*v) << (v->ViewKind == PreparedView::Kind::Text ? textCss(*v) : QString()) << "\">"
          << content(*v) << "</div>";
    }
    h << "</div>";
}

void writeHtml(const PreparedReport& r, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw Exception(u"cannot write "_qs + path);
    QTextStream h(&f);
    const PreparedPage& first = r.Pages.front();
    // Header: the page header and the session block of the first page; its
    // last line (the column headings) becomes the table's heading row.
    std::vector<const PreparedView*> header, headings, footer;
    double headingsY = -1;
    for (const PreparedView& v : first.Views)
        if (v.Band.startsWith(u"GroupHeader")) headingsY = std::max(headingsY, v.Rect.y());
    double left = 1e9, top = 1e9, bottom = 0;
    for (const PreparedView& v : first.Views) {
        if (v.Band.startsWith(u"GroupHeader") && v.Rect.y() == headingsY) headings.push_back(&v);
        else if (v.Band.startsWith(u"PageHeader") || v.Band.startsWith(u"GroupHeader")) {
            header.push_back(&v);
            left = std::min(left, v.Rect.x());
            top = std::min(top, v.Rect.y());
            bottom = std::max(bottom, v.Rect.bottom());
        }
    }
    std::sort(headings.begin(), headings.end(), [](auto* a, auto* b) { return a->Rect.x() < b->Rect.x(); });
    // Rows: the detail views of every page, one row per top edge of the
    // running-number cell; full-width rule views are the cells' borders.
    std::vector<std::vector<const PreparedView*>> rows;
    double footTop = 1e9, footBottom = 0;
    for (const PreparedPage& p : r.Pages) {
        std::map<double, std::vector<const PreparedView*>> byY;
        for (const PreparedView& v : p.Views) {
            if (v.Band.startsWith(u"DetailData")) {
                if (v.Text.isEmpty() && v.Rect.width() > 150) continue;
                byY[v.Rect.y()].push_back(&v);
            } else if (v.Band.startsWith(u"Footer") || v.Band.startsWith(u"ReportSummary")) {
                footer.push_back(&v);
                footTop = std::min(footTop, v.Rect.y());
                footBottom = std::max(footBottom, v.Rect.bottom());
            }
        }
        for (auto& [y, cells] : byY) {
            std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->Rect.x() < b->Rect.x(); });
            rows.push_back(cells);
        }
    }
    h << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" << r.Title.toHtmlEscaped() << "</title><style>"
      << "@page{size:A4;margin:10mm}body{margin:0;font-family:'Liberation Sans';font-size:6pt}"
      << "table{border-collapse:collapse;table-layout:fixed;width:190mm}"
      << "th,td{border:0.5pt solid #000;padding:0.5mm;overflow-wrap:anywhere;text-align:left;vertical-align:top;"
         "font-weight:normal}"
      << "tr{break-inside:avoid}thead{display:table-header-group}tfoot{display:table-footer-group}"
      << "</style></head><body><table><colgroup>";
    // The columns are the cells of the first row; a heading spans the cells
    // under it (the unit's two halves share one).
    const std::vector<const PreparedView*> cols = rows.empty() ? headings : rows.front();
    for (const PreparedView* v : cols) h << "<col style=\"width:" << v->Rect.width() << "mm\">";
    h << "</colgroup><thead><tr><th colspan=\"" << cols.size() << "\" style=\"border:0;padding:0\">";
    block(h, header, left, top, bottom - top);
    h << "</th></tr><tr>";
    for (const PreparedView* v : headings) {
        int span = 0;
        for (const PreparedView* c : cols)
            if (c->Rect.x() >= v->Rect.x() - 0.01 && c->Rect.right() <= v->Rect.right() + 0.01) ++span;
        h << "<th colspan=\"" << std::max(span, 1) << "\" style=\"" << textCss(*v) << "\">" << content(*v) << "</th>";
    }
    h << "</tr></thead><tbody>";
    for (const auto& cells : rows) {
        h << "<tr>";
        for (const PreparedView* v : cells) h << "<td>" << content(*v) << "</td>";
        h << "</tr>\n";
    }
    h << "</tbody></table>";
    if (!footer.empty()) block(h, footer, left, footTop, footBottom - footTop);
    h << "</body></html>\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: zbench-dl PREPARED.json OUT\n");
        return 2;
    }
    try {
        const PreparedReport r = LoadPreparedReport(QString::fromLocal8Bit(argv[1]));
        if (r.Empty()) throw Exception(u"no pages"_qs);
        const QString out = QString::fromLocal8Bit(argv[2]);
        QFile f(out + u".dl"_qs);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw Exception(u"cannot write display list"_qs);
        QTextStream s(&f);
        s << "F\t" << TextLayout::FontDirectory() << "\n";
        QHash<QByteArray, int> images;
        long views = 0;
        for (const PreparedPage& p : r.Pages) {
            s << "P\t" << p.Width << "\t" << p.Height << "\n";
            for (const PreparedView& v : p.Views) {
                ++views;
                const QRectF& q = v.Rect;
                const QString frame = v.Frame.Any() ? v.Frame.ToString() : u"-"_qs;
                if (v.ViewKind == PreparedView::Kind::Picture) {
                    int index = -1;
                    if (!v.Image.isEmpty()) {
                        const QByteArray key = QCryptographicHash::hash(v.Image, QCryptographicHash::Sha1);
                        if (!images.contains(key)) {
                            index = int(images.size());
                            images.insert(key, index);
                            QImage::fromData(v.Image).save(QStringLiteral("%1-%2.png").arg(out).arg(index), "PNG");
                        }
                        index = images.value(key);
                    }
                    s << "I\t" << q.x() << "\t" << q.y() << "\t" << q.width() << "\t" << q.height() << "\t" << frame
                      << "\t" << int(v.Center) << "\t" << int(v.KeepAspectRatio) << "\t" << int(v.Stretched) << "\t"
                      << (index < 0 ? QString() : QStringLiteral("%1-%2.png").arg(out).arg(index)) << "\n";
                    continue;
                }
                s << "T\t" << q.x() << "\t" << q.y() << "\t" << q.width() << "\t" << q.height() << "\t" << frame
                  << "\t" << (v.Fill ? v.Fill->name() : u"-"_qs) << "\t" << v.Font.Color.name() << "\t"
                  << TextLayout::MapFamily(v.Font.Family) << "\t" << v.Font.SizePt << "\t" << int(v.Font.Bold) << "\t"
                  << int(v.Font.Italic) << "\t" << alignName(v.Align) << "\t" << valignName(v.VertAlign) << "\t"
                  << int(v.WordWrap) << "\t" << v.GapX << "\t" << v.GapY << "\t" << int(v.Html) << "\t"
                  << esc(v.Html ? SimpleHtml::ToPangoMarkup(v.Text) : v.Text) << "\n";
            }
        }
        writeHtml(r, out + u".html"_qs);
        std::printf("pages=%d views=%ld images=%d\n", r.PageCount(), views, int(images.size()));
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 1;
    }
    return 0;
}
