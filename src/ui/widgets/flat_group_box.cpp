/*
 * Draws the group box by hand: a one-pixel frame that starts at the caption's mid-height, with the
 * caption painted over it.
 */
#include "ui/widgets/flat_group_box.h"

#include "ui/look/device_pixels.h"

#include <QPainter>

namespace pellory::ui {

void FlatGroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics metrics(font());
    const int lineY = metrics.height() / 2 - 1;
    paintHairFrame(p, QRect(0, lineY, width(), height() - lineY),
                   palette().color(QPalette::WindowText));
    const QRect caption(8, 0, metrics.horizontalAdvance(title()), metrics.height());
    // Filling the caption's box first blanks the frame's top line behind the text.
    p.fillRect(caption, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(caption, Qt::AlignLeft | Qt::AlignTop, title());
}

} // namespace pellory::ui
