// Turns a prepared report saved by zhost (ZHOST_SAVE_PREPARED) into the inputs
// of the render floor and of the peer, outside any measurement:
//   OUT.dl     a plain display list, one view a line (the floor reads it),
//              with the structure elements the road's PDF writer opens and
//              closes around the views, and the document's information and
//              catalog entries
//   OUT-N.png  its images, one file per distinct image
//   OUT.html   the same pages as HTML (the rows of each page a table), for headless Chromium
//   zbench-dl PREPARED.json OUT [ROAD.pdf]
// With the road's PDF, its document information (title, subject, author,
// creator; pdfinfo) goes into the list, so the floor writes the same.
#include "clib/Exceptions.h"
#include "report/PdfStructure.h"
#include "report/PinnedFonts.h"
#include "report/PreparedReport.h"
#include "report/SimpleHtml.h"
#include "report/TextLayout.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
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

const char* alignName(HAlign a)
{
    return a == HAlign::Center ? "c" : a == HAlign::Right ? "r" : a == HAlign::Justify ? "j" : "l";
}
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
                    .arg(PinnedFonts::MapFamily(v.Font.Family), v.Font.Color.name())
                    .arg(v.GapY)
                    .arg(v.GapX);
    s += QStringLiteral("text-align:%1;")
             .arg(v.Align == HAlign::Center        ? u"center"_qs
                      : v.Align == HAlign::Right   ? u"right"_qs
                      : v.Align == HAlign::Justify ? u"justify"_qs
                                                   : u"left"_qs);
    s += QStringLiteral("vertical-align:%1;")
             .arg(v.VertAlign == VAlign::Center       ? u"middle"_qs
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
        return QStringLiteral(
                   "<img src=\"data:image/png;base64,%1\" style=\"width:100%;height:100%;object-fit:contain\">")
            .arg(QString::fromLatin1(v.Image.toBase64()));
    }
    return v.Html ? v.Text : v.Text.toHtmlEscaped();
}

// The peer's sheet: every page of the road as one A4 page of HTML, so the
// peer prints the same pages. The page header, the session block, the
// column headings and the footer are placed where the road placed them; the
// page's attendee rows are a table that the browser lays out, each row at
// least as tall as the road made it and each cell framed as in the road.
class HtmlSheet {
public:
    explicit HtmlSheet(QTextStream& h) : h_(h) {}

    void Write(const PreparedReport& r)
    {
        QString pages;
        QTextStream body(&pages);
        for (const PreparedPage& p : r.Pages) page(body, p);
        body.flush();
        h_ << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" << r.Title.toHtmlEscaped()
           << "</title><style>@page{size:A4;margin:0}body{margin:0}"
           << ".p{position:relative;overflow:hidden;break-after:page}"
           << ".v{position:absolute;box-sizing:border-box;overflow:hidden}"
           << "table{position:absolute;border-collapse:separate;border-spacing:0;table-layout:fixed}"
           << "td{box-sizing:border-box;overflow-wrap:anywhere;overflow:hidden}";
        for (auto it = classes_.cbegin(); it != classes_.cend(); ++it)
            h_ << ".s" << it.value() << "{" << it.key() << "}";
        h_ << "</style></head><body>" << pages << "</body></html>\n";
    }

private:
    QString cls(const QString& css)
    {
        auto it = classes_.find(css);
        if (it == classes_.end()) it = classes_.insert(css, int(classes_.size()));
        return QStringLiteral("s%1").arg(it.value());
    }
    QString style(const PreparedView& v)
    {
        return cls(frameCss(v) + (v.ViewKind == PreparedView::Kind::Text ? textCss(v) : QString()));
    }

    void page(QTextStream& h, const PreparedPage& p)
    {
        h << "<div class=\"p\" style=\"width:" << p.Width << "mm;height:" << p.Height << "mm\">";
        std::map<double, std::vector<const PreparedView*>> rows;
        for (const PreparedView& v : p.Views) {
            if (!v.Band.startsWith(u"DetailData")) {
                h << "<div class=\"v " << style(v) << "\" style=\"left:" << v.Rect.x() << "mm;top:" << v.Rect.y()
                  << "mm;width:" << v.Rect.width() << "mm;height:" << v.Rect.height() << "mm\">" << content(v)
                  << "</div>";
            } else if (!(v.Text.isEmpty() && v.Rect.width() > 150)) {
                // A full-width empty view is the row's rule; the cells' own
                // frames draw it in the table.
                rows[v.Rect.y()].push_back(&v);
            }
        }
        if (!rows.empty()) {
            std::vector<const PreparedView*>& first = rows.begin()->second;
            std::sort(first.begin(), first.end(), [](auto* a, auto* b) { return a->Rect.x() < b->Rect.x(); });
            h << "<table style=\"left:" << first.front()->Rect.x() << "mm;top:" << rows.begin()->first
              << "mm\"><colgroup>";
            for (const PreparedView* c : first) h << "<col style=\"width:" << c->Rect.width() << "mm\">";
            h << "</colgroup>";
            for (auto& [y, cells] : rows) {
                std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->Rect.x() < b->Rect.x(); });
                double height = 0;
                for (const PreparedView* c : cells) height = std::max(height, c->Rect.height());
                h << "<tr style=\"height:" << height << "mm\">";
                for (const PreparedView* c : cells) h << "<td class=\"" << style(*c) << "\">" << content(*c) << "</td>";
                h << "</tr>\n";
            }
            h << "</table>";
        }
        h << "</div>\n";
    }

    QTextStream& h_;
    QMap<QString, int> classes_;
};

// The structure elements around the views, opened and closed by the road's
// own PDF writer's rules (report/PdfStructure.h), written as lines of their
// own: "B\tTAG" opens an element before the next view, "E\tTAG" closes one.
// The floor makes the same tag calls in the same places; a lean program that
// draws a sheet knows its structure as it draws.
PdfStructure structureLines(QTextStream& s)
{
    return PdfStructure([&s](const char* tag, bool open) { s << (open ? "B\t" : "E\t") << tag << "\n"; });
}

// The road's document information, as pdfinfo reads it.
QList<std::pair<QString, QString>> documentInfo(const QString& pdf)
{
    QProcess p;
    p.start(u"pdfinfo"_qs, {pdf});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) throw Exception(u"pdfinfo cannot read "_qs + pdf);
    QList<std::pair<QString, QString>> out;
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* key : {"Title", "Subject", "Author", "Creator"}) {
        const QRegularExpression line(QStringLiteral("^%1:\\s+(.*)$").arg(QLatin1String(key)),
                                      QRegularExpression::MultilineOption);
        if (const QRegularExpressionMatch m = line.match(text); m.hasMatch())
            out.append({QString::fromLatin1(key), m.captured(1)});
    }
    return out;
}

void writeHtml(const PreparedReport& r, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw Exception(u"cannot write "_qs + path);
    QTextStream h(&f);
    HtmlSheet(h).Write(r);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: zbench-dl PREPARED.json OUT [ROAD.pdf]\n");
        return 2;
    }
    try {
        const PreparedReport r = LoadPreparedReport(QString::fromLocal8Bit(argv[1]));
        if (r.Empty()) throw Exception(u"no pages"_qs);
        const QString out = QString::fromLocal8Bit(argv[2]);
        QFile f(out + u".dl"_qs);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw Exception(u"cannot write display list"_qs);
        QTextStream s(&f);
        s << "F\t" << PinnedFonts::Directory() << "\n";
        if (argc == 4)
            for (const auto& [key, value] : documentInfo(QString::fromLocal8Bit(argv[3])))
                s << "M\t" << key << "\t" << esc(value) << "\n";
        // The language the road's PDF writer hands its finishing stage.
        s << "L\tes-ES\n";
        QHash<QByteArray, int> images;
        long views = 0;
        PdfStructure structure = structureLines(s);
        for (const PreparedPage& p : r.Pages) {
            if (&p != &r.Pages.front()) structure.EndPage();
            s << "P\t" << p.Width << "\t" << p.Height << "\n";
            if (&p == &r.Pages.front()) structure.BeginDocument();
            for (std::size_t i = 0; i < p.Views.size(); ++i) {
                const PreparedView& v = p.Views[i];
                ++views;
                structure.BeforeView(v, i + 1 < p.Views.size() ? &p.Views[i + 1] : nullptr);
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
                s << "T\t" << q.x() << "\t" << q.y() << "\t" << q.width() << "\t" << q.height() << "\t" << frame << "\t"
                  << (v.Fill ? v.Fill->name() : u"-"_qs) << "\t" << v.Font.Color.name() << "\t"
                  << PinnedFonts::MapFamily(v.Font.Family) << "\t" << v.Font.SizePt << "\t" << int(v.Font.Bold) << "\t"
                  << int(v.Font.Italic) << "\t" << alignName(v.Align) << "\t" << valignName(v.VertAlign) << "\t"
                  << int(v.WordWrap) << "\t" << v.GapX << "\t" << v.GapY << "\t" << int(v.Html) << "\t"
                  << esc(v.Html ? SimpleHtml::ToPangoMarkup(v.Text) : v.Text) << "\n";
            }
        }
        structure.EndPage();
        structure.EndDocument();
        // The elements drawn into, in order, with a figure's description, a
        // cell's columns and the element a part belongs to: what the
        // finishing stage is told (report/PdfFinish.h).
        for (const PdfElementNote n : structure.Notes())
            s << "N\t" << QString::fromStdString(n.Tag) << "\t" << esc(QString::fromStdString(n.Alt)) << "\t"
              << n.ColSpan << "\t" << QString::fromStdString(n.PartOf) << "\n";
        writeHtml(r, out + u".html"_qs);
        std::printf("pages=%d views=%ld images=%d\n", r.PageCount(), views, int(images.size()));
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 1;
    }
    return 0;
}
