/*
 * Computes the top-left corner that centres a size on an outer rectangle, kept at or right of and
 * below the desktop's top-left corner.
 */
#include "ui/look/centring.h"

#include <algorithm>

namespace pellory::ui {

QPoint centredPosition(const QRect& outer, QSize size, const QRect& desktop) {
    const int left = outer.x() + (outer.width() - size.width()) / 2;
    const int top = outer.y() + (outer.height() - size.height()) / 2;
    // Only the left and top are clamped; for example, outer x 100 and width 200 with size width
    // 300 give left 50, which a desktop x of 60 lifts to 60.
    return {std::max(left, desktop.x()), std::max(top, desktop.y())};
}

} // namespace pellory::ui
