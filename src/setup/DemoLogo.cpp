#include "setup/DemoLogo.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

QByteArray DrawDemoLogo(const QString& initials, const QString& name, QColor color)
{
    QImage img(600, 200, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Emblem: three rising peaks over a band, in the company's colour.
        QPainterPath peaks;
        peaks.moveTo(20, 170);
        peaks.lineTo(70, 60);
        peaks.lineTo(100, 110);
        peaks.lineTo(130, 30);
        peaks.lineTo(180, 170);
        peaks.closeSubpath();
        p.fillPath(peaks, color);
        p.fillRect(QRectF(20, 175, 160, 10), color.darker(140));
        p.setPen(QPen(Qt::white, 6));
        p.drawLine(QPointF(130, 30), QPointF(118, 62));
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QFont big(QStringLiteral("Liberation Sans"), 40, QFont::Bold);
            p.setFont(big);
            p.setPen(color.darker(150));
            p.drawText(QRectF(200, 30, 390, 80), Qt::AlignLeft | Qt::AlignVCenter, initials);
            QFont small(QStringLiteral("Liberation Sans"), 14);
            p.setFont(small);
            p.setPen(QColor(60, 60, 60));
            p.drawText(QRectF(200, 110, 390, 70), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name);
        } else {
            p.fillRect(QRectF(200, 60, 380, 14), color.darker(150));
            p.fillRect(QRectF(200, 100, 300, 8), QColor(90, 90, 90));
        }
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}
