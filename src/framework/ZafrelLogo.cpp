#include "framework/ZafrelLogo.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

QPixmap ZafrelLogo(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(0, 70, 140));
    g.setColorAt(1, QColor(0, 140, 190));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, size.height() - 4, size.height() - 4), 8, 8);
    p.setPen(Qt::white);
    QFont mark(QStringLiteral("Liberation Sans"), 0, QFont::Bold);
    mark.setPixelSize(size.height() * 2 / 3);
    p.setFont(mark);
    p.drawText(QRectF(2, 2, size.height() - 4, size.height() - 4), Qt::AlignCenter, QStringLiteral("Z"));
    p.setPen(QColor(0, 70, 140));
    QFont word(QStringLiteral("Liberation Sans"), 0, QFont::Bold);
    word.setPixelSize(size.height() / 3);
    p.setFont(word);
    const QRectF rest(size.height() + 4, 0, size.width() - size.height() - 6, size.height());
    p.drawText(rest, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ZAFREL"));
    return pm;
}
