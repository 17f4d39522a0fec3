// Pages of the sheet drawn at 100 dots per inch and compared with the
// committed reference images (tests/report/reference, README there): what a
// page looks like, beyond where its views are.
#include "support/ReferenceImage.h"
#include "support/SheetFixture.h"

#include "report/Painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace zrep;

namespace {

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

// `image` with (dr, dg, db) added to every pixel that `which` chooses, each
// channel clamped.
QImage tinted(const QImage& image, const std::function<bool(QRgb)>& which, int dr, int dg, int db)
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (which(line[x]))
                line[x] = qRgb(std::clamp(qRed(line[x]) + dr, 0, 255), std::clamp(qGreen(line[x]) + dg, 0, 255),
                               std::clamp(qBlue(line[x]) + db, 0, 255));
    }
    return out;
}

QImage page(const PreparedReport& r, int index)
{
    EXPECT_GT(r.PageCount(), index);
    return r.PageCount() > index ? Painter::RenderPage(r.Pages[index], kReferenceDpi) : QImage();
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
        ExpectLikeReference(page(r, 1), r.Pages[1], c.image);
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
    ExpectLikeReference(page(r, r.PageCount() - 1), r.Pages.back(), u"long-observations-last-page"_qs);
}

// A page whose colours moved a few steps is no longer its reference: a grey
// band or a logo drawn a shade off, or the paper a shade darker, is a change
// of the sheet that the comparison must see (a tolerance of 48 a channel let
// such pages pass).
TEST(ReferenceImages, APageWhoseTintChangedIsNotItsReference)
{
    SheetFixture f;
    f.AddSession({.Attendees = Named(51)});
    const PreparedReport& r = f.Prepare();
    ASSERT_EQ(r.PageCount(), 2);
    const QImage drawn = page(r, 1);
    const QImage reference(ReferencePath(u"session-51-page-2"_qs));
    ASSERT_FALSE(reference.isNull());
    ASSERT_TRUE(CompareImages(drawn, reference).Same()) << "the page as drawn is its reference";
    // Fills and logo: neither the paper nor the dark text.
    const auto coloured = [](QRgb c) { return c != qRgb(255, 255, 255) && (qRed(c) != qBlue(c) || qRed(c) > 100); };
    const struct {
        const char* why;
        QImage page;
    } cases[] = {
        {"the grey band and the logo three steps bluer", tinted(drawn, coloured, 0, 0, 3)},
        {"the paper three steps darker",
         tinted(
             drawn, [](QRgb c) { return c == qRgb(255, 255, 255); }, -3, -3, -3)},
    };
    for (const auto& c : cases) {
        const TImageDifference d = CompareImages(c.page, reference);
        EXPECT_FALSE(d.Same()) << c.why << ": " << d.Pixels << " pixels differ, " << d.Allowed << " allowed";
        EXPECT_EQ(d.LargestStep, 3) << c.why;
        EXPECT_FALSE(FrameLineDifference(reference, c.page, r.Pages[1], kReferenceDpi).OnLinesOnly())
            << c.why << ": told apart from a change in how the frame lines are drawn";
    }
}
