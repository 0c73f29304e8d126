#pragma once
// The focus mark of the widgets the window draws itself (the event grid, the calendar): shown
// only where the keyboard brought the focus, a frame as wide as the theme says.

#include <QColor>
#include <QRect>

class QFocusEvent;
class QPainter;

namespace pellory::ui {

// Whether the mark shows after `event`, given whether it showed before: a click hides it, Tab or
// a shortcut shows it, and a window coming back (or a popup closing) keeps it as it was.
bool keyboardFocusAfter(const QFocusEvent& event, bool before);

// A frame of kFocusMarkWidth pixels inside `rect`.
void drawFocusMark(QPainter& painter, const QRect& rect, const QColor& colour);

} // namespace pellory::ui
