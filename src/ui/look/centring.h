#pragma once
// The one rule that places a window or box in the middle of another area.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace pellory::ui {

// The top-left corner that centres `size` on `outer`; each halved difference is truncated toward
// zero, and the result is never left of or above the desktop's top-left corner.
QPoint centredPosition(const QRect& outer, QSize size, const QRect& desktop);

} // namespace pellory::ui
