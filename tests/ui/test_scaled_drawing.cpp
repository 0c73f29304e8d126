// The window drawn at the scale the process runs at (QT_SCALE_FACTOR: ctest runs this program at
// 1, 1.25, 1.5 and 2): one-pixel frames lie inside their widgets with every side as wide as the
// others, and the tool buttons' glyphs stay pixel art, every glyph pixel a square of the same
// whole number of device pixels.

#include "frame_support.h"
#include "window_support.h"

#include "ui/look/glyphs.h"
#include "ui/look/theme.h"
#include "ui/options_dialog.h"
#include "ui/widgets/day_calendar.h"
#include "ui/widgets/news_grid.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QToolButton>
#include <QtMath>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace pellory::test {
namespace {

const LocalTime kToday = at(2026, 12, 9, 9, 0);

QImage grabOf(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

qreal scale() {
    return qApp->devicePixelRatio();
}

// How many pixels from (x, y) on, stepping by (dx, dy), match `inLine`.
int run(const QImage& image, int x, int y, int dx, int dy,
        const std::function<bool(QRgb)>& inLine) {
    int n = 0;
    while (image.rect().contains(x, y) && inLine(image.pixel(x, y))) {
        ++n;
        x += dx;
        y += dy;
    }
    return n;
}

struct Sides {
    int left, top, right, bottom;
};

// The width of a frame's line at each side, measured inward from the image's edges (the top
// from row `top` down, at column `topX`; the others at their middles).
Sides frameSides(const QImage& image, const std::function<bool(QRgb)>& inLine, int top = 0,
                 int topX = -1) {
    const int w = image.width();
    const int h = image.height();
    const int midY = (top + h) / 2;
    return {run(image, 0, midY, 1, 0, inLine),
            run(image, topX < 0 ? w / 4 : topX, top, 0, 1, inLine),
            run(image, w - 1, midY, -1, 0, inLine), run(image, w / 4, h - 1, 0, -1, inLine)};
}

std::string describe(const Sides& s) {
    return "left " + std::to_string(s.left) + ", top " + std::to_string(s.top) + ", right " +
           std::to_string(s.right) + ", bottom " + std::to_string(s.bottom);
}

void expectEvenFrame(const Sides& s) {
    SCOPED_TRACE(describe(s));
    EXPECT_GE(s.left, 1) << "the frame's left line lies outside the widget";
    EXPECT_GE(s.top, 1);
    EXPECT_GE(s.right, 1);
    EXPECT_GE(s.bottom, 1);
    EXPECT_EQ(s.top, s.left);
    EXPECT_EQ(s.right, s.left);
    EXPECT_EQ(s.bottom, s.left);
    // A one-pixel line is as wide as the scale rounds to.
    EXPECT_LE(s.left, std::max(1, qRound(scale())));
}

TEST(ScaledFrames, OneLineInsideTheWidgetEqualOnEverySide) {
    SCOPED_TRACE("scale " + std::to_string(scale()));
    WindowHarness h(kToday);
    auto& w = h.start();
    const auto darkLine = [](QRgb c) { return qGray(c) < 110; };
    {
        SCOPED_TRACE("newsGrid");
        expectEvenFrame(frameSides(grabOf(controls(w).newsGrid), darkLine));
    }
    {
        SCOPED_TRACE("notePanel");
        expectEvenFrame(frameSides(grabOf(controls(w).notePanel), darkLine));
    }
    ui::OptionsDialog dialog(h.state, nullptr);
    dialog.fillFromSettings();
    dialog.show();
    ui::testing::processEvents();
    {
        SCOPED_TRACE("the options' \"Display News\" box");
        const QImage image = grabOf(controls(dialog).newsGroup);
        // Its top line runs through the caption: measure from the first dark row at the left.
        int line = 0;
        while (line < image.height() && !darkLine(image.pixel(0, line)))
            ++line;
        ASSERT_LT(line, image.height()) << "no left edge at all";
        // Left of the caption, which stands 8 pixels from the left.
        expectEvenFrame(frameSides(image, darkLine, line, static_cast<int>(4 * scale())));
    }
    {
        SCOPED_TRACE("the currencies' list");
        expectEvenFrame(frameSides(grabOf(controls(dialog).currencyList), darkLine));
    }
}

// The colours of `image` other than `background`.
std::set<QRgb> inkColours(const QImage& image, QRgb background) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                colours.insert(image.pixel(x, y));
    return colours;
}

// Every glyph pixel becomes a k x k square of device pixels, k the scale rounded to a whole
// number (halves up): 1 at 1 and 1.25, 2 at 1.5 and 2.
TEST(ScaledGlyphs, PixelArtInWholeDevicePixelsWithTwoLevels) {
    SCOPED_TRACE("scale " + std::to_string(scale()));
    const int k = std::max(1, static_cast<int>(scale() + 0.5));
    WindowHarness h(kToday);
    auto& w = h.start();
    const QRgb grey = ui::qcolor(ui::kGrey).rgb();
    struct Case {
        const char* name;
        QToolButton* button;
        QImage glyph;
    } const cases[] = {
        {"minimizeButton", controls(w).minimizeButton, ui::minimizeGlyph()},
        {"menuButton", controls(w).menuButton, ui::menuGlyph()},
        {"onTopButton", controls(w).onTopButton, ui::onTopGlyph(false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = grabOf(c.button);
        const QRgb background = image.pixel(0, image.height() - 1);
        // Two levels: the background and the grey, nothing smoothed between.
        EXPECT_EQ(inkColours(image, background), std::set<QRgb>{grey});
        // The glyph's own pixels, each scaled to k x k.
        const QImage glyph = c.glyph.convertToFormat(QImage::Format_ARGB32);
        const QRect glyphInk = inkBox(glyph, ui::qcolor(ui::kGrey).rgba());
        const QRect drawn = inkBox(image, grey);
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_EQ(drawn.size(), glyphInk.size() * k);
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const bool want = glyph.pixel(glyphInk.left() + x / k, glyphInk.top() + y / k) ==
                                  ui::qcolor(ui::kGrey).rgba();
                ASSERT_EQ(image.pixel(drawn.left() + x, drawn.top() + y) == grey, want)
                    << "device pixel " << x << "," << y;
            }
    }
}

// The calendar's month arrows are pixel art too: silver and the title's grey only.
TEST(ScaledGlyphs, TheMonthArrowsKeepTwoLevels) {
    SCOPED_TRACE("scale " + std::to_string(scale()));
    const int k = std::max(1, static_cast<int>(scale() + 0.5));
    WindowHarness h(kToday);
    auto& w = h.start();
    ui::DayCalendar* cal = controls(w).calendar;
    const QImage image = grabOf(cal);
    const QRgb silver = QColor(192, 192, 192).rgb();
    for (const auto zone :
         {ui::DayCalendar::Zone::PreviousMonth, ui::DayCalendar::Zone::NextMonth}) {
        const QRectF logical = cal->zoneRect(zone);
        const QRect area(qFloor(logical.left() * scale()), qFloor(logical.top() * scale()),
                         qFloor(logical.width() * scale()), qFloor(logical.height() * scale()));
        const QImage arrow = image.copy(area);
        const QRgb title = arrow.pixel(0, 0);
        EXPECT_EQ(inkColours(arrow, title), std::set<QRgb>{silver});
        // Five designed columns, nine rows.
        EXPECT_EQ(inkBox(arrow, silver).size(), QSize(5, 9) * k);
    }
}

} // namespace
} // namespace pellory::test
