// The application's icon at every size it is drawn in: whole pixels in the icon's own colours
// only, equal margins, a frame whose four sides are whole and equally wide, the bar inside the
// frame, and the grid of days centred between the bar and the frame.

#include "ui/look/app_icon.h"
#include "ui/look/theme.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace pellory::ui {
namespace {

QRect boxOf(const QImage& image, const std::function<bool(QRgb)>& match) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixel(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

int runOf(const QImage& image, QPoint from, QPoint step, QRgb colour) {
    int n = 0;
    for (QPoint at = from; image.rect().contains(at) && image.pixel(at) == colour; at += step)
        ++n;
    return n;
}

TEST(AppIcon, EverySizeIsDrawnForItselfOnWholePixels) {
    const QRgb grey = qcolor(kGrey).rgba();
    const QRgb white = qcolor(kWhite).rgba();
    const QRgb red = impactColor(impactHigh).rgba();
    const QRgb orange = impactColor(impactMedium).rgba();
    const QRgb dot = qcolor(kMidGrey).rgba();
    const std::set<QRgb> palette = {0u, grey, white, red, orange, dot};
    const std::vector<int> sizes = appIconSizes();
    for (int wanted : {16, 20, 22, 24, 32, 48, 64, 128, 256})
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), wanted), sizes.end()) << wanted;

    for (int size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        const QImage image = appIconImage(size).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(size, size));
        // No blending anywhere: a straight-edged drawing needs none.
        std::set<QRgb> used;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                used.insert(image.pixel(x, y) == 0 ? 0u : image.pixel(x, y));
        for (QRgb c : used)
            EXPECT_TRUE(palette.count(c)) << "a blended colour " << std::hex << c;

        // The page: equal margins all round.
        const QRect page = boxOf(image, [](QRgb c) { return qAlpha(c) != 0; });
        const int margin = page.left();
        EXPECT_EQ(size - 1 - page.right(), margin);
        EXPECT_EQ(page.top(), margin);
        EXPECT_EQ(size - 1 - page.bottom(), margin);

        // The frame: grey and equally wide on every side, the bar's row included.
        const int frame = runOf(image, page.topLeft() + QPoint(0, page.height() / 2), {1, 0}, grey);
        ASSERT_GE(frame, 1);
        const QPoint step[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (int y = page.top(); y <= page.bottom(); ++y) {
            EXPECT_EQ(runOf(image, {page.left(), y}, step[0], grey) >= frame, true)
                << "left, row " << y;
            EXPECT_GE(runOf(image, {page.right(), y}, step[1], grey), frame) << "right, row " << y;
        }
        for (int x = page.left(); x <= page.right(); ++x) {
            EXPECT_GE(runOf(image, {x, page.top()}, step[2], grey), frame) << "top, column " << x;
            EXPECT_GE(runOf(image, {x, page.bottom()}, step[3], grey), frame)
                << "bottom, column " << x;
        }
        const QRect inside = page.adjusted(frame, frame, -frame, -frame);

        // The bar fills the inside's width, under the top side.
        const QRect bar = boxOf(image, [&](QRgb c) { return c == red; });
        EXPECT_EQ(bar.left(), inside.left());
        EXPECT_EQ(bar.right(), inside.right());
        EXPECT_EQ(bar.top(), inside.top());

        // The days: centred between the sides, and between the bar and the bottom side; one
        // of them marked.
        const QRect days = boxOf(image, [&](QRgb c) { return c == dot || c == orange; });
        EXPECT_EQ(days.left() - inside.left(), inside.right() - days.right());
        EXPECT_EQ(days.top() - (bar.bottom() + 1), inside.bottom() - days.bottom());
        EXPECT_GE(days.left() - inside.left(), 1);
        const QRect marked = boxOf(image, [&](QRgb c) { return c == orange; });
        EXPECT_EQ(marked.width(), marked.height());
        EXPECT_EQ(boxOf(image, [&](QRgb c) { return c == dot; }).height(), days.height());
    }
}

// The window carries the small drawings only, each at its own size rather than scaled from a
// larger one.
TEST(AppIcon, TheWindowsIconHoldsTheDrawingsUpTo64Pixels) {
    const QIcon icon = appIcon();
    std::vector<int> sizes;
    for (const QSize& size : icon.availableSizes()) {
        EXPECT_EQ(size.width(), size.height());
        sizes.push_back(size.width());
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 22, 24, 32, 48, 64}));
    for (int size : sizes)
        EXPECT_EQ(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32),
                  appIconImage(size).convertToFormat(QImage::Format_ARGB32))
            << size;
}

TEST(AppIcon, TheScalableDrawingIsTheLargestOne) {
    const QString svg = appIconSvg();
    EXPECT_TRUE(svg.contains(QStringLiteral("viewBox=\"0 0 256 256\"")));
    EXPECT_TRUE(svg.contains(QStringLiteral("shape-rendering=\"crispEdges\"")));
    // The page, the inside, the bar and twelve days.
    EXPECT_EQ(svg.count(QStringLiteral("<rect ")), 3 + 12);
    EXPECT_TRUE(svg.contains(impactColor(impactHigh).name()));
}

} // namespace
} // namespace pellory::ui
