#include "report/PreparedReport.h"

#include "clib/Exceptions.h"
#include "clib/FileNames.h"
#include "report/ReplacedFile.h"
#include "report/SimpleHtml.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace zrep {
namespace {

const QString kMsgCannotWrite = QStringLiteral("No se pudo guardar el reporte en '%1': %2");
const QString kMsgCannotRead = QStringLiteral("No se pudo abrir el reporte '%1': %2");
const QString kMsgNotReport = QStringLiteral("El archivo no contiene un reporte preparado");
const QString kMsgDamaged = QStringLiteral("El archivo no contiene un reporte preparado válido: %1.");
const QString kFormat = QStringLiteral("zreport-prepared");

// A saved report whose members have other types than the writer gives them
// is refused with what is wrong, instead of loading as blank pages.
void require(bool holds, const QString& what)
{
    if (!holds) throw Exception(kMsgDamaged.arg(what));
}

// A member that, when present, has the type `type`.
void requireType(const QJsonObject& o, const char* member, QJsonValue::Type type, const QString& where)
{
    const QJsonValue v = o.value(QLatin1String(member));
    require(v.isUndefined() || v.type() == type,
            QStringLiteral("%1, «%2» de otro tipo").arg(where, QLatin1String(member)));
}

void checkView(const QJsonValue& value, const QString& where)
{
    require(value.isObject(), QStringLiteral("%1 no es una vista").arg(where));
    const QJsonObject o = value.toObject();
    const QJsonArray r = o.value(u"rect").toArray();
    require(o.value(u"rect").isArray() && r.size() == 4
                && std::all_of(r.begin(), r.end(), [](const QJsonValue& n) { return n.isDouble(); }),
            QStringLiteral("%1 sin su rectángulo").arg(where));
    for (const char* text : {"kind", "name", "band", "frame", "role", "text", "align", "valign", "image", "fill"})
        requireType(o, text, QJsonValue::String, where);
    for (const char* flag :
         {"joinsPrevious", "bandStart", "html", "wordWrap", "center", "keepAspectRatio", "stretched"})
        requireType(o, flag, QJsonValue::Bool, where);
    requireType(o, "font", QJsonValue::Object, where);
    requireType(o, "gap", QJsonValue::Array, where);
}

const char* alignName(HAlign a)
{
    switch (a) {
    case HAlign::Center: return "center";
    case HAlign::Right: return "right";
    case HAlign::Justify: return "justify";
    default: return "left";
    }
}

const char* valignName(VAlign a)
{
    switch (a) {
    case VAlign::Center: return "center";
    case VAlign::Bottom: return "bottom";
    default: return "top";
    }
}

HAlign alignFrom(const QString& s)
{
    if (s == u"center") return HAlign::Center;
    if (s == u"right") return HAlign::Right;
    if (s == u"justify") return HAlign::Justify;
    return HAlign::Left;
}

VAlign valignFrom(const QString& s)
{
    if (s == u"center") return VAlign::Center;
    if (s == u"bottom") return VAlign::Bottom;
    return VAlign::Top;
}

QJsonObject viewToJson(const PreparedView& v)
{
    QJsonObject o;
    o[u"kind"] = v.ViewKind == PreparedView::Kind::Picture ? u"picture"_qs : u"text"_qs;
    o[u"name"] = v.Name;
    o[u"band"] = v.Band;
    o[u"rect"] = QJsonArray{v.Rect.x(), v.Rect.y(), v.Rect.width(), v.Rect.height()};
    o[u"frame"] = v.Frame.ToString();
    if (const char* role = StructureTagName(v.Role)) o[u"role"] = QLatin1String(role);
    if (v.JoinsPrevious) o[u"joinsPrevious"] = true;
    if (v.BandStart) o[u"bandStart"] = true;
    if (!v.Alt.isEmpty()) o[u"alt"] = v.Alt;
    if (v.ColSpan > 1) o[u"colSpan"] = v.ColSpan;
    if (v.Repeated) o[u"repeated"] = true;
    if (v.ViewKind == PreparedView::Kind::Picture) {
        o[u"image"] = QString::fromLatin1(v.Image.toBase64());
        o[u"center"] = v.Center;
        o[u"keepAspectRatio"] = v.KeepAspectRatio;
        o[u"stretched"] = v.Stretched;
        return o;
    }
    o[u"text"] = v.Text;
    o[u"html"] = v.Html;
    o[u"font"] = QJsonObject{{u"name"_qs, v.Font.Family},
                             {u"size"_qs, v.Font.SizePt},
                             {u"bold"_qs, v.Font.Bold},
                             {u"italic"_qs, v.Font.Italic},
                             {u"color"_qs, v.Font.Color.name()}};
    o[u"align"] = alignName(v.Align);
    o[u"valign"] = valignName(v.VertAlign);
    o[u"wordWrap"] = v.WordWrap;
    o[u"gap"] = QJsonArray{v.GapX, v.GapY};
    if (v.Fill) o[u"fill"] = v.Fill->name();
    return o;
}

PreparedView viewFromJson(const QJsonObject& o)
{
    PreparedView v;
    v.ViewKind = o.value(u"kind").toString() == u"picture" ? PreparedView::Kind::Picture : PreparedView::Kind::Text;
    v.Name = o.value(u"name").toString();
    v.Band = o.value(u"band").toString();
    const QJsonArray r = o.value(u"rect").toArray();
    v.Rect = QRectF(r.at(0).toDouble(), r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toDouble());
    v.Frame = FrameSides::Parse(o.value(u"frame").toString());
    // A file written before views had roles reads as views for no reader.
    if (!StructureRoleFromName(o.value(u"role").toString(u"none"_qs), &v.Role)) v.Role = StructureRole::None;
    v.JoinsPrevious = o.value(u"joinsPrevious").toBool();
    v.BandStart = o.value(u"bandStart").toBool();
    v.Alt = o.value(u"alt").toString();
    v.ColSpan = std::max(1, o.value(u"colSpan").toInt(1));
    v.Repeated = o.value(u"repeated").toBool();
    if (v.ViewKind == PreparedView::Kind::Picture) {
        v.Image = QByteArray::fromBase64(o.value(u"image").toString().toLatin1());
        v.Center = o.value(u"center").toBool(true);
        v.KeepAspectRatio = o.value(u"keepAspectRatio").toBool(true);
        v.Stretched = o.value(u"stretched").toBool(true);
        return v;
    }
    v.Text = o.value(u"text").toString();
    v.Html = o.value(u"html").toBool();
    const QJsonObject f = o.value(u"font").toObject();
    v.Font.Family = f.value(u"name").toString(v.Font.Family);
    v.Font.SizePt = f.value(u"size").toDouble(v.Font.SizePt);
    v.Font.Bold = f.value(u"bold").toBool();
    v.Font.Italic = f.value(u"italic").toBool();
    v.Font.Color = QColor(f.value(u"color").toString(u"#000000"_qs));
    v.Align = alignFrom(o.value(u"align").toString());
    v.VertAlign = valignFrom(o.value(u"valign").toString());
    v.WordWrap = o.value(u"wordWrap").toBool(true);
    const QJsonArray g = o.value(u"gap").toArray();
    v.GapX = g.at(0).toDouble();
    v.GapY = g.at(1).toDouble();
    if (o.contains(u"fill")) v.Fill = QColor(o.value(u"fill").toString());
    return v;
}

}  // namespace

QString PreparedView::PlainText() const { return Html ? SimpleHtml::ToPlainText(Text) : Text; }

QByteArray PreparedReportToJson(const PreparedReport& report)
{
    QJsonArray pages;
    for (const PreparedPage& p : report.Pages) {
        QJsonArray views;
        for (const PreparedView& v : p.Views) views.append(viewToJson(v));
        pages.append(QJsonObject{{u"width"_qs, p.Width}, {u"height"_qs, p.Height}, {u"views"_qs, views}});
    }
    const QJsonObject root{
        {u"format"_qs, kFormat}, {u"version"_qs, 1}, {u"title"_qs, report.Title}, {u"pages"_qs, pages}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

PreparedReport PreparedReportFromJson(const QByteArray& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    const QJsonObject root = doc.object();
    if (root.value(u"format").toString() != kFormat) throw Exception(kMsgNotReport);
    require(root.value(u"pages").isArray(), QStringLiteral("no tiene la lista de páginas"));
    requireType(root, "title", QJsonValue::String, QStringLiteral("el reporte"));
    PreparedReport r;
    r.Title = root.value(u"title").toString();
    int number = 0;
    for (const QJsonValue& pv : root.value(u"pages").toArray()) {
        const QString page = QStringLiteral("la página %1").arg(++number);
        require(pv.isObject(), QStringLiteral("%1 no es una página").arg(page));
        const QJsonObject po = pv.toObject();
        requireType(po, "width", QJsonValue::Double, page);
        requireType(po, "height", QJsonValue::Double, page);
        require(po.value(u"views").isArray(), QStringLiteral("%1 no tiene la lista de vistas").arg(page));
        int view = 0;
        for (const QJsonValue& vv : po.value(u"views").toArray())
            checkView(vv, QStringLiteral("la vista %1 de %2").arg(++view).arg(page));
        PreparedPage p;
        p.Width = po.value(u"width").toDouble(210);
        p.Height = po.value(u"height").toDouble(297);
        for (const QJsonValue& vv : po.value(u"views").toArray()) p.Views.push_back(viewFromJson(vv.toObject()));
        r.Pages.push_back(std::move(p));
    }
    return r;
}

void SavePreparedReport(const PreparedReport& report, const QString& path)
{
    const QByteArray json = PreparedReportToJson(report);
    try {
        TReplacedFile f(path);
        if (f.Device().write(json) != json.size()) throw Exception(f.Device().errorString());
        f.Commit();
    } catch (const Exception& e) {
        throw Exception(kMsgCannotWrite.arg(FileNameAsText(path), e.Message()));
    }
}

PreparedReport LoadPreparedReport(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw Exception(kMsgCannotRead.arg(path, f.errorString()));
    return PreparedReportFromJson(f.readAll());
}

}  // namespace zrep
