/*
 * Sorts a pointer position into one of the eight resize zones of a window rectangle, or None. It
 * also maps a zone to the Qt edges a drag moves and to the cursor shown over it.
 */
#include "ui/frame/hit_zones.h"

namespace pellory::ui {

HitZone hitZone(const QRect& window, QPoint pointer) {
    const int left = window.x();
    const int top = window.y();
    const int right = left + window.width();
    const int bottom = top + window.height();
    // A distance is measured inward from each edge, so a pointer outside the window gives a
    // negative distance and counts as near too. Example: x 0, width 100: x=6 is near the left,
    // x=93 gives 7 (not near), x=94 gives 6 (near the right).
    const auto near = [](int distance) { return distance < kResizeMargin; };
    const bool l = near(pointer.x() - left);
    const bool r = near(right - pointer.x());
    const bool t = near(pointer.y() - top);
    const bool b = near(bottom - pointer.y());

    // When a window is narrower than the margin, l and r can both hold, and this order picks the
    // left-hand corner or edge.
    if (t && l)
        return HitZone::TopLeft;
    if (t && r)
        return HitZone::TopRight;
    if (b && l)
        return HitZone::BottomLeft;
    if (b && r)
        return HitZone::BottomRight;
    if (t)
        return HitZone::Top;
    if (l)
        return HitZone::Left;
    if (b)
        return HitZone::Bottom;
    if (r)
        return HitZone::Right;
    return HitZone::None;
}

Qt::Edges zoneEdges(HitZone zone) {
    switch (zone) {
    case HitZone::TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case HitZone::TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case HitZone::BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HitZone::BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    case HitZone::Top:
        return Qt::TopEdge;
    case HitZone::Left:
        return Qt::LeftEdge;
    case HitZone::Bottom:
        return Qt::BottomEdge;
    case HitZone::Right:
        return Qt::RightEdge;
    case HitZone::None:
        break;
    }
    // None, and any value not listed, moves no edge.
    return {};
}

Qt::CursorShape zoneCursor(HitZone zone) {
    switch (zone) {
    case HitZone::TopLeft:
    case HitZone::BottomRight:
        return Qt::SizeFDiagCursor;
    case HitZone::TopRight:
    case HitZone::BottomLeft:
        return Qt::SizeBDiagCursor;
    case HitZone::Top:
    case HitZone::Bottom:
        return Qt::SizeVerCursor;
    case HitZone::Left:
    case HitZone::Right:
        return Qt::SizeHorCursor;
    case HitZone::None:
        break;
    }
    return Qt::ArrowCursor;
}

} // namespace pellory::ui
