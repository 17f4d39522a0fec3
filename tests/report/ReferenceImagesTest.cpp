// Pages of the sheet drawn at 100 dots per inch and compared with the
// committed reference images (tests/report/reference, README there): what a
// page looks like, beyond where its views are.
#include "support/ReferenceImage.h"
#include "support/SheetFixture.h"

#include "report/Painter.h"

#include <gtest/gtest.h>

using namespace zrep;

namespace {

constexpr double kDpi = 100;

// `n` attendees with names of the sheet's kind, in surname order.
QList<Attendee> Named(int n)
{
    const QStringList surnames{u"Abad"_qs,    u"Bermúdez"_qs, u"Castaño"_qs,   u"Díaz"_qs,   u"Echeverri"_qs,
                               u"Fajardo"_qs, u"Gómez"_qs,    u"Hernández"_qs, u"Ibáñez"_qs, u"Jaramillo"_qs};
    const QStringList names{u"Ana María"_qs, u"Carlos"_qs, u"Luz Marina"_qs, u"Óscar Iván"_qs, u"Ángela"_qs};
    QList<Attendee> out;
    for (int i = 0; i < n; ++i)
        out.append({QStringLiteral("%1 %2 %3").arg(surnames[i / 10 % 10], surnames[i % 10], names[i % 5]),
                    10203040.0 + 7 * i, i % 3 ? u"Producción"_qs : u"Gestión Humana"_qs,
                    i % 2 ? u"Turno A"_qs : u"Mantenimiento"_qs});
    return out;
}

QImage page(const PreparedReport& r, int index)
{
    EXPECT_GT(r.PageCount(), index);
    return r.PageCount() > index ? Painter::RenderPage(r.Pages[index], kDpi) : QImage();
}

}  // namespace

// Page 2 under the repeated page header and session block: with 51
// attendees the last row and the footer, with 49 the footer alone.
TEST(ReferenceImages, TheSecondPageOfASession)
{
    const struct {
        int attendees;
        QString image;
    } cases[] = {{51, u"session-51-page-2"_qs}, {49, u"session-49-page-2"_qs}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attendees);
        SheetFixture f;
        f.AddSession({.Attendees = Named(c.attendees)});
        const PreparedReport& r = f.Prepare();
        ASSERT_EQ(r.PageCount(), 2);
        ExpectLikeReference(page(r, 1), c.image);
    }
}

TEST(ReferenceImages, TheLastPageOfALongObservation)
{
    // Short lines, then long justified paragraphs, the last one going on
    // from the page before.
    QString text;
    for (int i = 1; i <= 90; ++i)
        text += QStringLiteral("Compromiso %1: revisar el procedimiento con el jefe inmediato.\n").arg(i);
    for (int i = 1; i <= 6; ++i)
        text += QStringLiteral("%1. La sesión comenzó con la presentación del objetivo de la actividad académica "
                               "y la lectura del reglamento interno de trabajo; los asistentes firmaron al "
                               "ingresar y recibieron el material de apoyo impreso. ")
                    .arg(i)
                    .repeated(9)
            + u'\n';
    SheetFixture f;
    f.AddSession({.Attendees = Named(12)});
    f.Variables[u"gStObsErva"_qs] = text.trimmed();
    const PreparedReport& r = f.Prepare();
    ASSERT_GE(r.PageCount(), 3);
    ExpectLikeReference(page(r, r.PageCount() - 1), u"long-observations-last-page"_qs);
}
