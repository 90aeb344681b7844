/*
 * Draws the window icon in code at 16, 32 and 48 pixels, each a rounded blue square with a white
 * arrow, and collects them in one QIcon so Qt can pick the nearest size.
 */
#include "shell/appicon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace shell {

QIcon MakeAppIcon() {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2f, 0x5d, 0x94));
        // The corner radius scales with the size: 32 px gives 6.4.
        p.drawRoundedRect(QRectF(0, 0, size, size), size / 5.0, size / 5.0);
        // A parcel arrow: the courier's errand, readable even at 16 px.
        QPainterPath arrow;
        // Arrow points are fractions of the side, so every size draws the same shape.
        const double s = size;
        arrow.moveTo(s * 0.2, s * 0.42);
        arrow.lineTo(s * 0.55, s * 0.42);
        arrow.lineTo(s * 0.55, s * 0.25);
        arrow.lineTo(s * 0.82, s * 0.5);
        arrow.lineTo(s * 0.55, s * 0.75);
        arrow.lineTo(s * 0.55, s * 0.58);
        arrow.lineTo(s * 0.2, s * 0.58);
        arrow.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(arrow);
        // The painter is ended before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace shell
