/*
 * Paints each menu picture at run time into a QPixmap of the size the caller gives. The numbered
 * backgrounds take their colours from one constant table and the places of their circles from
 * arithmetic on the index, so equal arguments give equal pictures. The welcome picture and the
 * thumbnails other than 7 start from such a background and paint over it; the rest start from a
 * plain fill. Most coordinates are fractions of the size, so the pictures scale with it.
 */
#include "menus/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

struct Palette { QColor top, bottom, accent; };

const Palette &paletteOf(int index)
{
    static const Palette p[] = {
        {QColor(255, 250, 235), QColor(250, 220, 170), QColor(230, 150, 60)},  // morning
        {QColor(235, 248, 255), QColor(180, 220, 245), QColor(90, 150, 210)},  // sky
        {QColor(240, 255, 240), QColor(180, 230, 180), QColor(70, 150, 90)},   // leaves
        {QColor(255, 240, 245), QColor(245, 200, 215), QColor(200, 90, 130)},  // blossom
        {QColor(250, 250, 250), QColor(215, 215, 220), QColor(120, 120, 140)}, // stone
        {QColor(245, 240, 255), QColor(205, 195, 240), QColor(120, 100, 190)}, // dusk
    };
    // Bounds the index to the table before the step to base 0: 0 gives the first palette, 9 the
    // sixth.
    return p[qBound(1, index, 6) - 1];
}

} // namespace

QPixmap menuBackground(int index, const QSize &size)
{
    QPixmap pm(size);
    const Palette &pal = paletteOf(index);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, pal.top);
    g.setColorAt(1, pal.bottom);
    p.fillRect(pm.rect(), g);
    // A few soft circles, a different arrangement for each background.
    for (int i = 0; i < 7; ++i) {
        // For the indexes 1 to 6 the divisor lies between 6 and 10. With index 2 and i 3, 6 % 5 is
        // 1, so the radius is a seventh of the width.
        const int r = size.width() / (6 + (i * index) % 5);
        // Whole percents of the size, multiplied before dividing so that the integer division does
        // not end at 0. Index 1 and i 2 give 127 % 100, so 27 % across, and 151 % 100, so 51 %
        // down.
        const int x = (size.width() * ((i * 37 + index * 53) % 100)) / 100;
        const int y = (size.height() * ((i * 61 + index * 29) % 100)) / 100;
        QRadialGradient rg(x, y, r);
        QColor c = pal.accent;
        c.setAlpha(60);
        rg.setColorAt(0, c);
        // The same colour at alpha 0 on the rim lets the circle fade out without a hard edge.
        c.setAlpha(0);
        rg.setColorAt(1, c);
        p.setBrush(rg);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(x, y), r, r);
    }
    return pm;
}

QPixmap menuThumbnail(int index, const QSize &size)
{
    // Answered before menuBackground is called, which would bound 7 to the sixth palette.
    if (index == 7) {
        QPixmap pm(size);
        pm.fill(QColor(0, 128, 128));
        QPainter p(&pm);
        p.setPen(Qt::white);
        for (int i = 0; i < 3; ++i)
            p.drawRect(size.width() / 6, size.height() / 6 + i * size.height() / 4, size.width() * 2 / 3,
                       size.height() / 6);
        return pm;
    }
    QPixmap pm = menuBackground(index, size);
    QPainter p(&pm);
    p.setPen(QColor(80, 80, 80));
    // An outline reaches one pixel past the rectangle's width and height; one less keeps the right
    // and lower edge inside the pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}

QPixmap welcomePicture(const QSize &size)
{
    QPixmap pm = menuBackground(2, size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A point card in the middle of the picture.
    QRectF card(size.width() * 0.72, size.height() * 0.5, size.width() * 0.22, size.height() * 0.3);
    p.setBrush(QColor(255, 255, 255, 220));
    p.setPen(QColor(90, 150, 210));
    p.drawRoundedRect(card, 12, 12);
    p.setBrush(QColor(230, 150, 60));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(card.left() + card.width() * (0.15 + i * 0.17), card.center().y()), 8, 8);
    return pm;
}

QPixmap birdPicture(const QSize &size)
{
    QPixmap pm(size);
    // A new pixmap has undefined content, so it is cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    p.setBrush(QColor(250, 200, 60));
    p.setPen(QColor(150, 110, 20));
    p.drawEllipse(QRectF(w * 0.15, h * 0.3, w * 0.6, h * 0.5));   // body
    p.drawEllipse(QRectF(w * 0.55, h * 0.15, w * 0.35, h * 0.35)); // head
    p.setBrush(QColor(240, 120, 40));
    // Left open on the head's side: the fill closes the shape, the outline does not.
    QPainterPath beak;
    beak.moveTo(w * 0.88, h * 0.3);
    beak.lineTo(w, h * 0.36);
    beak.lineTo(w * 0.88, h * 0.42);
    p.drawPath(beak);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(w * 0.76, h * 0.3), w * 0.03, w * 0.03);
    return pm;
}

QPixmap maintenancePicture(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(QColor(224, 224, 224));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Below a width of 24 the division gives 1 or 0; the pen stays at 2.
    p.setPen(QPen(QColor(90, 90, 90), qMax(2, size.width() / 12)));
    p.drawLine(QPointF(size.width() * 0.25, size.height() * 0.75), QPointF(size.width() * 0.7, size.height() * 0.3));
    p.setBrush(QColor(90, 90, 90));
    p.drawEllipse(QPointF(size.width() * 0.72, size.height() * 0.28), size.width() * 0.14, size.height() * 0.14);
    return pm;
}
