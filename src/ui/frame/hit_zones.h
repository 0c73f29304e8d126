#pragma once
// Resize zones of a borderless window: which edge or corner a pointer position grabs.

#include <QPoint>
#include <QRect>
#include <Qt>

namespace pellory::ui {

enum class HitZone { None, TopLeft, TopRight, BottomLeft, BottomRight, Top, Left, Bottom, Right };

// Pixels from an edge within which the pointer grabs that edge. Right and bottom lie one past the
// last pixel, so the zones are 7 pixels wide at the left and top and 6 at the right and bottom.
inline constexpr int kResizeMargin = 7;

// `window` in the same coordinates as `pointer` (screen coordinates in practice). Corners win
// over edges; the top wins over the left, the left over the bottom, the bottom over the right.
HitZone hitZone(const QRect& window, QPoint pointer);

// The edges a zone moves when dragged, for QWindow::startSystemResize and our own resizing.
Qt::Edges zoneEdges(HitZone zone);

// The resize cursor shown over a zone; Qt::ArrowCursor for None.
Qt::CursorShape zoneCursor(HitZone zone);

} // namespace pellory::ui
