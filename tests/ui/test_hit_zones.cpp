/*
 * Checks hitZone, which takes a window rectangle and a pointer in screen coordinates and picks a
 * resize zone from the pointer's distances to the edges. The first test pairs single points with
 * their expected zone. The second counts how many pixels each edge zone covers along one row and
 * one column. Every point is built from a window placed away from the origin, so mixing up screen
 * and window coordinates would fail.
 */
#include "ui/frame/hit_zones.h"

#include <gtest/gtest.h>

#include <map>

namespace pellory::ui {
namespace {

// A window away from the origin, so screen and window coordinates differ.
const QRect kWindow(300, 200, 615, 410);

// dl and dt count from the window's left and top, so (0, 0) is its top-left pixel.
QPoint fromLeftTop(int dl, int dt) {
    return {kWindow.x() + dl, kWindow.y() + dt};
}
// dr and db count back from the right and bottom: dr 1 is the last column inside, x = 300 + 615 -
// 1 = 914.
QPoint fromRightBottom(int dr, int db) {
    return {kWindow.x() + kWindow.width() - dr, kWindow.y() + kWindow.height() - db};
}

struct ZoneCase {
    const char* what;
    QPoint pointer;
    HitZone zone;
};

TEST(HitZones, DistancesFromTheEdgesChooseTheZone) {
    const ZoneCase cases[] = {
        {"dl 3, dt 3", fromLeftTop(3, 3), HitZone::TopLeft},
        {"dl 6, dt 50", fromLeftTop(6, 50), HitZone::Left},
        {"dl 7, dt 50", fromLeftTop(7, 50), HitZone::None},
        {"dl 0, dt 0", fromLeftTop(0, 0), HitZone::TopLeft},
        {"dt 6 mid-width", fromLeftTop(300, 6), HitZone::Top},
        {"dt 7 mid-width", fromLeftTop(300, 7), HitZone::None},
        {"dr 5", fromRightBottom(5, 200), HitZone::Right},
        {"dr 6", fromRightBottom(6, 200), HitZone::Right},
        {"dr 7", fromRightBottom(7, 200), HitZone::None},
        {"db 5", fromRightBottom(300, 5), HitZone::Bottom},
        {"db 6", fromRightBottom(300, 6), HitZone::Bottom},
        {"db 7", fromRightBottom(300, 7), HitZone::None},
        {"dt 3, dr 6", {kWindow.x() + kWindow.width() - 6, kWindow.y() + 3}, HitZone::TopRight},
        {"db 6, dl 6", {kWindow.x() + 6, kWindow.y() + kWindow.height() - 6}, HitZone::BottomLeft},
        {"db 1, dr 1", fromRightBottom(1, 1), HitZone::BottomRight},
        {"middle", fromLeftTop(300, 200), HitZone::None},
    };
    // The case's name goes into the failure message, which tells the failing case apart.
    for (const ZoneCase& c : cases)
        EXPECT_EQ(hitZone(kWindow, c.pointer), c.zone) << c.what;
}

TEST(HitZones, EdgeZonesAreSevenPixelsAtLeftAndTopAndSixAtRightAndBottom) {
    std::map<HitZone, int> alongRow;
    // Row y = 300 lies 100 pixels below the top, clear of the Top and Bottom zones, so only Left,
    // Right and None occur.
    for (int x = kWindow.x(); x < kWindow.x() + kWindow.width(); ++x)
        ++alongRow[hitZone(kWindow, {x, kWindow.y() + 100})];
    // The left zone is dl 0 to 6, seven pixels; the right zone is dr 1 to 6, six pixels.
    EXPECT_EQ(alongRow[HitZone::Left], 7);
    EXPECT_EQ(alongRow[HitZone::Right], 6);

    std::map<HitZone, int> alongColumn;
    for (int y = kWindow.y(); y < kWindow.y() + kWindow.height(); ++y)
        ++alongColumn[hitZone(kWindow, {kWindow.x() + 100, y})];
    EXPECT_EQ(alongColumn[HitZone::Top], 7);
    EXPECT_EQ(alongColumn[HitZone::Bottom], 6);
}

} // namespace
} // namespace pellory::ui
