#include "support/SheetFixture.h"

#include <QBuffer>
#include <QImage>

QString TemplatePath() { return QStringLiteral(ZAFREL_SOURCE_DIR "/src/plugin/DRuZeduz/frxRptRuZeduz.json"); }

namespace {
TFieldDef text(const QString& name, int size = 100) { return {name, TFieldType::String, size}; }
TFieldDef typed(const QString& name, TFieldType t) { return {name, t, 0}; }
}  // namespace

SheetFixture::SheetFixture()
{
    Header.setObjectName(QStringLiteral("QryFdDplse"));
    Header.AddField(typed(u"COD_SESI"_qs, TFieldType::Integer));
    Header.AddField(text(u"NOM_SESI"_qs));
    Header.AddField(typed(u"ENT_EXPO"_qs, TFieldType::Float));
    for (const char* f :
         {"DtfNmbForm", "DtfCodCurso", "DtfNmbCurso", "LUG_SESI", "DtfDepResp", "DtfNmbResp", "DtfCarResp"})
        Header.AddField(text(QString::fromLatin1(f)));
    Header.AddField(typed(u"DtfRmtNive"_qs, TFieldType::Integer));
    Header.CreateDataSet();
    Header.AfterScroll = [this](TDataSet*) {
        ++Scrolls;
        Rows.EmptyDataSet();
        for (const Attendee& a : AttendeesBySession.value(Header.FieldByName(u"COD_SESI"_qs)->AsInteger())) {
            Rows.Insert();
            Rows.FieldByName(u"NOM_ASIS"_qs)->SetAsString(a.Name);
            Rows.FieldByName(u"APE_ASIS"_qs)->SetAsString(a.Name);
            Rows.FieldByName(u"IDE_NTIF"_qs)->SetAsFloat(a.Id);
            Rows.FieldByName(u"NOM_DEPE"_qs)->SetAsString(a.Unit);
            Rows.FieldByName(u"NOM_DEP1"_qs)->SetAsString(a.SubUnit);
            Rows.Post();
        }
    };

    Rows.setObjectName(QStringLiteral("RpFdDplin"));
    Rows.AddField(text(u"NOM_ASIS"_qs, 200));
    Rows.AddField(text(u"APE_ASIS"_qs, 200));
    Rows.AddField(typed(u"IDE_NTIF"_qs, TFieldType::Float));
    Rows.AddField(text(u"NOM_DEPE"_qs, 90));
    Rows.AddField(text(u"NOM_DEP1"_qs, 90));
    Rows.IndexFieldNames = u"APE_ASIS"_qs;
    Rows.CreateDataSet();

    Companies.setObjectName(QStringLiteral("QryGnEmpre"));
    Companies.AddField(typed(u"COD_EMPR"_qs, TFieldType::Smallint));
    Companies.AddField(typed(u"BMP_REPO"_qs, TFieldType::Blob));
    Companies.CreateDataSet();
    SetLogo(PngBytes(120, 60));

    HeaderDs.UserName = u"QryFdDplse"_qs;
    HeaderDs.DataSet = &Header;
    RowsDs.UserName = u"QryFdDplin"_qs;
    RowsDs.DataSet = &Rows;
    CompaniesDs.UserName = u"QryGnEmpre"_qs;
    CompaniesDs.DataSet = &Companies;
    Report.LoadFromFile(TemplatePath());
    Report.AddDataset(&HeaderDs);
    Report.AddDataset(&RowsDs);
    Report.AddDataset(&CompaniesDs);

    Variables = {{u"gStObsErva"_qs, QString()},
                 {u"gDtFecSesi"_qs, QDateTime(QDate(2026, 12, 18), QTime(0, 0))},
                 {u"gStHorInic"_qs, u"08:00"_qs},
                 {u"gStHorFina"_qs, u"10:00"_qs}};
    Report.OnGetValue = [this](const QString& name, QVariant& value) {
        if (Variables.contains(name)) value = Variables.value(name);
    };
}

void SheetFixture::AddSession(const Session& s)
{
    AttendeesBySession[s.Code] = s.Attendees;
    Header.Insert();
    Header.FieldByName(u"COD_SESI"_qs)->SetAsInteger(s.Code);
    Header.FieldByName(u"NOM_SESI"_qs)->SetAsString(s.Name);
    Header.FieldByName(u"ENT_EXPO"_qs)->SetAsFloat(79123456);
    Header.FieldByName(u"DtfNmbForm"_qs)->SetAsString(u"Gómez Ruiz Carlos"_qs);
    Header.FieldByName(u"DtfCodCurso"_qs)->SetAsString(u"C-101"_qs);
    Header.FieldByName(u"DtfNmbCurso"_qs)->SetAsString(u"Seguridad y salud en el trabajo"_qs);
    Header.FieldByName(u"LUG_SESI"_qs)->SetAsString(u"Sala de juntas, piso 3"_qs);
    Header.FieldByName(u"DtfDepResp"_qs)->SetAsString(u"Gestión Humana"_qs);
    Header.FieldByName(u"DtfRmtNive"_qs)->SetAsInteger(12);
    Header.FieldByName(u"DtfNmbResp"_qs)->SetAsString(s.Responsible);
    Header.FieldByName(u"DtfCarResp"_qs)->SetAsString(u"Coordinadora de formación"_qs);
    Header.Post();
}

void SheetFixture::SetLogo(const QByteArray& bytes)
{
    Companies.EmptyDataSet();
    Companies.Insert();
    Companies.FieldByName(u"COD_EMPR"_qs)->SetAsInteger(1);
    if (!bytes.isEmpty()) Companies.FieldByName(u"BMP_REPO"_qs)->SetValue(bytes);
    Companies.Post();
}

const zrep::PreparedReport& SheetFixture::Prepare()
{
    Report.PrepareReport(true);
    return Report.Prepared();
}

QList<Attendee> Attendees(int n)
{
    QList<Attendee> out;
    for (int i = 1; i <= n; ++i)
        out.append(
            {QStringLiteral("Asistente %1").arg(i, 3, 10, QChar(u'0')), 1000000.0 + i, u"Planta"_qs, u"Turno A"_qs});
    return out;
}

std::vector<const zrep::PreparedView*> ViewsNamed(const zrep::PreparedPage& page, const QString& name)
{
    std::vector<const zrep::PreparedView*> out;
    for (const zrep::PreparedView& v : page.Views)
        if (v.Name == name) out.push_back(&v);
    return out;
}

const zrep::PreparedView* ViewNamed(const zrep::PreparedPage& page, const QString& name)
{
    const auto all = ViewsNamed(page, name);
    return all.empty() ? nullptr : all.front();
}

int CountViews(const zrep::PreparedReport& r, const QString& name)
{
    int n = 0;
    for (const zrep::PreparedPage& p : r.Pages) n += int(ViewsNamed(p, name).size());
    return n;
}

QByteArray PngBytes(int w, int h) { return ImageBytes(w, h, "PNG"); }

QByteArray ImageBytes(int w, int h, const char* format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}
