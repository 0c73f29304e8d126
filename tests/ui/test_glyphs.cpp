// Pixel triangles: the menu button's glyph, the calendar's month arrows and the month's list
// marker, pixel for pixel.

#include "window_support.h"

#include "ui/look/glyphs.h"
#include "ui/look/theme.h"
#include "ui/widgets/day_calendar.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellory::test {
namespace {

// The image's pixels inside `box` as rows of '#' (ink) and '.' (anything else).
std::vector<std::string> artOf(const QImage& image, const QRect& box, QRgb ink) {
    std::vector<std::string> rows;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        std::string row;
        for (int x = box.left(); x <= box.right(); ++x)
            row += image.pixel(x, y) == ink ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(PixelTriangles, GlyphsAndArrowsHaveTheirDesignedPixels) {
    const QRgb grey = ui::qcolor(ui::kGrey).rgba();
    const QColor silver(192, 192, 192);
    const auto arrow = [](bool left) {
        return ui::monthArrowIcon(left)
            .pixmap(QSize(16, 16), 1.0)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    };
    // The month's list marker, as the calendar draws it after the month's name.
    QImage marker(9, 5, QImage::Format_ARGB32);
    marker.fill(Qt::transparent);
    {
        QPainter p(&marker);
        ui::fillTriangle(p, {2, 1}, 5, ui::Pointing::down, silver);
    }
    const struct {
        const char* name;
        QImage image;
        QRgb ink;
        QRect box; // where the ink lies; nothing outside
        std::vector<std::string> art;
    } cases[] = {
        {"menu glyph",
         ui::menuGlyph().convertToFormat(QImage::Format_ARGB32),
         grey,
         {0, 0, 11, 6},
         {"###########", ".#########.", "..#######..", "...#####...", "....###....",
          ".....#....."}},
        {"previous month",
         arrow(true),
         silver.rgba(),
         {6, 3, 5, 9},
         {"....#", "...##", "..###", ".####", "#####", ".####", "..###", "...##", "....#"}},
        {"next month",
         arrow(false),
         silver.rgba(),
         {6, 3, 5, 9},
         {"#....", "##...", "###..", "####.", "#####", "####.", "###..", "##...", "#...."}},
        {"month marker", marker, silver.rgba(), {2, 1, 5, 3}, {"#####", ".###.", "..#.."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inkBox(c.image, c.ink), c.box);
        EXPECT_EQ(artOf(c.image, c.box, c.ink), c.art);
    }
}

} // namespace
} // namespace pellory::test
