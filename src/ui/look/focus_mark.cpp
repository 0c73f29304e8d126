/*
 * Tracks whether focus came from the keyboard, so the mark shows only then, and paints that mark
 * as four filled bars inside a rectangle.
 */
#include "ui/look/focus_mark.h"

#include "ui/look/theme.h"

#include <QFocusEvent>
#include <QPainter>

namespace pellory::ui {

bool keyboardFocusAfter(const QFocusEvent& event, bool before) {
    switch (event.reason()) {
    case Qt::MouseFocusReason:
        return false;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        return before;
    default:
        return true;
    }
}

void drawFocusMark(QPainter& painter, const QRect& rect, const QColor& colour) {
    const int w = kFocusMarkWidth;
    painter.fillRect(rect.left(), rect.top(), rect.width(), w, colour);
    // QRect's bottom() is inclusive, hence the + 1: height 10 gives bottom 9, and width 2 fills
    // rows 8 and 9.
    painter.fillRect(rect.left(), rect.bottom() - w + 1, rect.width(), w, colour);
    painter.fillRect(rect.left(), rect.top(), w, rect.height(), colour);
    painter.fillRect(rect.right() - w + 1, rect.top(), w, rect.height(), colour);
}

} // namespace pellory::ui
