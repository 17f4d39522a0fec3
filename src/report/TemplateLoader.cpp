#include "report/TemplateLoader.h"

#include "clib/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zrep {
namespace {

const QString kMsgCannotOpen = QStringLiteral("No se pudo abrir la plantilla del reporte '%1'");
const QString kMsgMalformed = QStringLiteral("La plantilla del reporte no es válida: %1");

[[noreturn]] void malformed(const QString& what) { throw Exception(kMsgMalformed.arg(what)); }

HAlign parseHAlign(const QString& s)
{
    if (s.isEmpty() || s == u"left") return HAlign::Left;
    if (s == u"center") return HAlign::Center;
    if (s == u"right") return HAlign::Right;
    if (s == u"justify") return HAlign::Justify;
    malformed(QStringLiteral("alineación '%1'").arg(s));
}

VAlign parseVAlign(const QString& s)
{
    if (s.isEmpty() || s == u"top") return VAlign::Top;
    if (s == u"center") return VAlign::Center;
    if (s == u"bottom") return VAlign::Bottom;
    malformed(QStringLiteral("alineación vertical '%1'").arg(s));
}

BandType parseBandType(const QString& s)
{
    if (s == u"PageHeader") return BandType::PageHeader;
    if (s == u"GroupHeader") return BandType::GroupHeader;
    if (s == u"MasterData") return BandType::MasterData;
    if (s == u"DetailData") return BandType::DetailData;
    if (s == u"Footer") return BandType::Footer;
    if (s == u"ReportSummary") return BandType::ReportSummary;
    malformed(QStringLiteral("tipo de banda '%1'").arg(s));
}

FontSpec parseFont(const QJsonObject& o, FontSpec f)
{
    if (o.contains(u"name")) f.Family = o.value(u"name").toString();
    if (o.contains(u"size")) f.SizePt = o.value(u"size").toDouble();
    if (o.contains(u"bold")) f.Bold = o.value(u"bold").toBool();
    if (o.contains(u"italic")) f.Italic = o.value(u"italic").toBool();
    if (o.contains(u"color")) f.Color = QColor(o.value(u"color").toString());
    return f;
}

TemplateView parseView(const QJsonObject& o, const FontSpec& bandFont, const QString& baseDir)
{
    TemplateView v;
    v.Name = o.value(u"name").toString();
    if (v.Name.isEmpty()) malformed(QStringLiteral("vista sin nombre"));
    const QString kind = o.value(u"kind").toString(QStringLiteral("memo"));
    if (kind == u"memo") v.Kind = ViewKind::Memo;
    else if (kind == u"system")
        v.Kind = ViewKind::SystemText;
    else if (kind == u"picture")
        v.Kind = ViewKind::Picture;
    else
        malformed(QStringLiteral("clase de vista '%1'").arg(kind));
    v.Left = o.value(u"left").toDouble();
    v.Top = o.value(u"top").toDouble();
    v.Width = o.value(u"width").toDouble();
    v.Height = o.value(u"height").toDouble();
    v.Text = o.value(u"text").toString();
    v.Font = parseFont(o.value(u"font").toObject(), bandFont);
    v.Align = parseHAlign(o.value(u"align").toString());
    v.VertAlign = parseVAlign(o.value(u"valign").toString());
    v.Frame = FrameSides::Parse(o.value(u"frame").toString());
    if (o.contains(u"fill")) v.Fill = QColor(o.value(u"fill").toString());
    v.WordWrap = o.value(u"wordWrap").toBool(true);
    v.AllowHTML = o.value(u"html").toBool(false);
    const QString stretch = o.value(u"stretch").toString();
    if (stretch == u"actualHeight") v.Stretch = StretchMode::ActualHeight;
    else if (stretch == u"maxHeight")
        v.Stretch = StretchMode::MaxHeight;
    else if (!stretch.isEmpty())
        malformed(QStringLiteral("estiramiento '%1'").arg(stretch));
    const QString anchor = o.value(u"anchor").toString();
    if (anchor == u"bottom") v.Anchor = BandAlign::Bottom;
    else if (!anchor.isEmpty())
        malformed(QStringLiteral("anclaje '%1'").arg(anchor));
    v.DataSet = o.value(u"dataSet").toString();
    v.DataField = o.value(u"dataField").toString();
    v.Center = o.value(u"center").toBool(true);
    v.KeepAspectRatio = o.value(u"keepAspectRatio").toBool(true);
    v.Stretched = o.value(u"stretched").toBool(true);
    v.Role = v.Kind == ViewKind::Picture ? StructureRole::Figure : StructureRole::Paragraph;
    if (o.contains(u"role") && !StructureRoleFromName(o.value(u"role").toString(), &v.Role))
        malformed(QStringLiteral("papel '%1'").arg(o.value(u"role").toString()));
    v.JoinsPrevious = o.value(u"joinsPrevious").toBool(false);
    // A figure says what it shows; a picture that shows nothing to read is
    // given the role "none".
    v.Alt = o.value(u"alt").toString().trimmed();
    v.ColSpan = o.value(u"colSpan").toInt(1);
    if (v.ColSpan < 1) malformed(QStringLiteral("colSpan %1").arg(v.ColSpan));
    if (v.Role == StructureRole::Figure && v.Alt.isEmpty())
        malformed(QStringLiteral("figura '%1' sin texto alternativo (alt)").arg(v.Name));
    const QString image = o.value(u"image").toString();
    if (!image.isEmpty()) {
        QFile f(QDir(baseDir).filePath(image));
        if (!f.open(QIODevice::ReadOnly)) throw Exception(kMsgCannotOpen.arg(f.fileName()));
        v.Image = f.readAll();
    }
    return v;
}

}  // namespace

ReportTemplate TemplateLoader::Load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw Exception(kMsgCannotOpen.arg(path));
    return Parse(f.readAll(), QFileInfo(path).path());
}

ReportTemplate TemplateLoader::Parse(const QByteArray& json, const QString& baseDir)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (!doc.isObject()) malformed(err.errorString());
    const QJsonObject root = doc.object();

    ReportTemplate t;
    t.Name = root.value(u"name").toString();
    t.Title = root.value(u"title").toString();

    const QJsonObject s = root.value(u"settings").toObject();
    t.Settings.ScriptLanguage = s.value(u"scriptLanguage").toString(t.Settings.ScriptLanguage);
    t.Settings.PreviewAllowEdit = s.value(u"previewAllowEdit").toBool(false);
    for (const QJsonValue& b : s.value(u"previewButtons").toArray()) t.Settings.PreviewButtons << b.toString();
    t.Settings.PreviewZoom = s.value(u"previewZoom").toDouble(1.0);
    t.Settings.PrinterName = s.value(u"printer").toString(t.Settings.PrinterName);
    t.Settings.PrintOnSheet = s.value(u"printOnSheet").toInt(0);
    t.Settings.DotMatrix = s.value(u"dotMatrix").toBool(false);
    t.Settings.OnGetValue = s.value(u"onGetValue").toString();

    for (const QJsonValue& d : root.value(u"datasets").toArray()) t.DataSets << d.toString();
    for (const QJsonValue& c : root.value(u"variables").toArray()) {
        const QJsonObject cat = c.toObject();
        const QString category = cat.value(u"category").toString();
        for (const QJsonValue& n : cat.value(u"names").toArray())
            t.Variables.push_back({category, n.toString(), QString()});
    }
    const QJsonValue script = root.value(u"script");
    if (script.isArray()) {
        QStringList lines;
        for (const QJsonValue& l : script.toArray()) lines << l.toString();
        t.Script = lines.join(u'\n');
    } else {
        t.Script = script.toString();
    }

    const QJsonObject p = root.value(u"page").toObject();
    t.Page.Name = p.value(u"name").toString(t.Page.Name);
    t.Page.PaperSize = p.value(u"paperSize").toInt(9);
    t.Page.Width = p.value(u"width").toDouble(210);
    t.Page.Height = p.value(u"height").toDouble(297);
    t.Page.Landscape = p.value(u"orientation").toString() == u"landscape";
    const QJsonObject m = p.value(u"margins").toObject();
    t.Page.MarginLeft = m.value(u"left").toDouble(10);
    t.Page.MarginRight = m.value(u"right").toDouble(10);
    t.Page.MarginTop = m.value(u"top").toDouble(10);
    t.Page.MarginBottom = m.value(u"bottom").toDouble(10);
    if (t.Page.Width <= t.Page.MarginLeft + t.Page.MarginRight
        || t.Page.Height <= t.Page.MarginTop + t.Page.MarginBottom)
        malformed(QStringLiteral("márgenes mayores que la página"));

    for (const QJsonValue& bv : root.value(u"bands").toArray()) {
        const QJsonObject bo = bv.toObject();
        TemplateBand b;
        b.Name = bo.value(u"name").toString();
        b.Type = parseBandType(bo.value(u"type").toString());
        b.Height = bo.value(u"height").toDouble();
        b.Stretched = bo.value(u"stretched").toBool(false);
        b.StartNewPage = bo.value(u"startNewPage").toBool(false);
        b.ReprintOnNewPage = bo.value(u"reprintOnNewPage").toBool(false);
        b.Condition = bo.value(u"condition").toString();
        b.DataSet = bo.value(u"dataSet").toString();
        b.RowCount = bo.value(u"rowCount").toInt(0);
        b.OnBeforePrint = bo.value(u"onBeforePrint").toString();
        b.OnAfterCalcHeight = bo.value(u"onAfterCalcHeight").toString();
        const FontSpec bandFont = parseFont(bo.value(u"font").toObject(), FontSpec());
        for (const QJsonValue& vv : bo.value(u"views").toArray())
            b.Views.push_back(parseView(vv.toObject(), bandFont, baseDir));
        t.Bands.push_back(std::move(b));
    }
    return t;
}

}  // namespace zrep
