/*
 * Paints the icon on a grid of sixteen units, scaled to the size asked for: a white page with a
 * grey border, a header bar in the high-impact colour, and three rows of four day squares, one of
 * them in the medium-impact colour. appIcon puts five such renderings into one QIcon.
 */
#include "ui/app_icon.h"

#include "ui/theme.h"

#include <QPainter>
#include <QPixmap>

namespace pellory::ui {

QImage appIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, size >= 24);

    // At 32 pixels a unit is 2, so the page runs from (1, 2) and is 30 wide and 29 high.
    const qreal unit = size / 16.0;
    const QRectF page(0.5 * unit, 1.0 * unit, 15.0 * unit, 14.5 * unit);
    p.setPen(QPen(qcolor(kGrey), qMax<qreal>(1.0, unit * 0.75)));
    p.setBrush(qcolor(kWhite));
    p.drawRect(page);

    // The header bar in the colour of a high-impact event.
    const QRectF bar(page.left(), page.top(), page.width(), 4.0 * unit);
    p.fillRect(bar, impactColor(impactHigh));

    // A grid of days; one is marked in the medium-impact colour.
    const qreal cell = 3.0 * unit;
    // The pen width and the dot are at least one pixel, so they still show at very small sizes.
    const qreal dot = qMax<qreal>(1.0, 1.8 * unit);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            const QPointF at(page.left() + 1.2 * unit + col * cell,
                             bar.bottom() + 1.2 * unit + row * cell);
            const bool marked = row == 1 && col == 2;
            p.fillRect(QRectF(at, QSizeF(dot, dot)),
                       marked ? impactColor(impactMedium) : qcolor(kMidGrey));
        }
    }
    return image;
}

QIcon appIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(appIconImage(size)));
    return icon;
}

} // namespace pellory::ui
