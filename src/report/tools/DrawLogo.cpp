// Draws the fixed logo of the attendance sheet's page header (Picture2):
// a 172 x 76 pixel mark for "Formación y Desarrollo", three rising steps
// beside the words. Built with the rest (build/tools/draw-logo); run by hand
// and commit its output, which it reproduces byte for byte:
//   QT_QPA_PLATFORM=offscreen build/tools/draw-logo src/plugin/DRuZeduz/Picture2.png
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) return 2;
    QImage img(172, 76, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor navy(23, 55, 94), teal(0, 128, 128), gold(214, 160, 30);
    // Three steps rising to the right: learning that builds on itself.
    const QColor steps[] = {teal, navy, gold};
    for (int i = 0; i < 3; ++i) {
        const int h = 18 + i * 14;
        p.setPen(Qt::NoPen);
        p.setBrush(steps[i]);
        p.drawRoundedRect(QRectF(8 + i * 15, 64 - h, 12, h), 2, 2);
    }
    // An arc over the steps, like an open book's edge.
    QPainterPath arc;
    arc.moveTo(6, 24);
    arc.quadTo(28, 2, 54, 10);
    p.setPen(QPen(navy, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);

    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(navy);
    p.drawText(QRectF(60, 14, 110, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Formación"));
    f.setPixelSize(12);
    f.setBold(false);
    p.setFont(f);
    p.setPen(teal);
    p.drawText(QRectF(60, 34, 110, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("y Desarrollo"));
    p.setPen(QPen(gold, 2));
    p.drawLine(QPointF(60, 56), QPointF(164, 56));
    p.end();
    return img.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
