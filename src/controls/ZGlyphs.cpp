#include "controls/ZGlyphs.h"

#include <QPainter>
#include <QPixmap>

namespace {
QPixmap canvas()
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    return pm;
}
}  // namespace

QIcon CalendarGlyph()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 3.5, 15, 14));
    p.fillRect(QRectF(3, 4, 14, 4), QColor(190, 30, 30));
    p.setPen(QColor(60, 60, 60));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) p.drawPoint(QPointF(5 + col * 3.3, 10.5 + row * 2.5));
    return QIcon(pm);
}

QIcon LookupGlyph()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(2, 4 + i * 3), QPointF(10, 4 + i * 3));
    p.setPen(QPen(QColor(0, 70, 140), 2));
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(QRectF(8, 6, 8, 8));
    p.drawLine(QPointF(15, 13), QPointF(18.5, 16.5));
    return QIcon(pm);
}
