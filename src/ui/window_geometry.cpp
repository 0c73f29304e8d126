/*
 * Place::at moves each edge named in follows by the window's growth past the design size, and
 * placeControl applies that rectangle according to the control's sizing.
 */
#include "ui/window_geometry.h"

#include <QWidget>

namespace pellory::ui {

QRect Place::at(QSize client) const {
    const QSize growth = client - kMainWindowGeometry.designSize;
    const int dx = follows & Qt::LeftEdge ? growth.width() : 0;
    const int dy = follows & Qt::TopEdge ? growth.height() : 0;
    const int dw = follows & Qt::RightEdge ? growth.width() : 0;
    const int dh = follows & Qt::BottomEdge ? growth.height() : 0;
    // Example: the menu button {583,2,23,22} follows right; at client 715x410 the growth is 100x0,
    // giving {683,2,23,22}.
    return designed.adjusted(dx, dy, dw, dh);
}

void placeControl(QWidget& control, const Place& place, QSize client) {
    const QRect rect = place.at(client);
    switch (place.sizing) {
    case Sizing::fixed:
        control.setGeometry(rect);
        break;
    case Sizing::toText:
        control.move(rect.topLeft());
        break;
    case Sizing::toTextCentred:
        control.move(rect.left() + (rect.width() - control.width()) / 2, rect.top());
        break;
    }
}

} // namespace pellory::ui
