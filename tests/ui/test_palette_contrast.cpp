// The window under a light and a dark palette, at the scale the process runs at: text on the
// colours the layout fixes keeps the layout's black, what the layout leaves to the desktop
// takes background and text from the same palette, and the focus marks stand out from what
// surrounds them. Contrast is measured as WCAG defines it (4.5:1 for text, 3:1 for marks).
// With PELLORY_SCREENSHOT_DIR set, the window is saved there under either palette.

#include "frame_support.h"
#include "window_support.h"

#include "ui/day_view.h"
#include "ui/look/theme.h"
#include "ui/options_dialog.h"
#include "ui/widgets/day_calendar.h"
#include "ui/widgets/news_grid.h"
#include "ui/window_chrome.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPalette>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

namespace pellory::test {
namespace {

const LocalTime kNow = at(2026, 12, 14, 9, 45);

double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QColor c) {
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(QColor a, QColor b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage grabOf(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A rectangle in a widget's coordinates, in the device pixels of its grab.
QRect devicePixels(const QRect& r, const QImage& image) {
    const qreal dpr = image.devicePixelRatio();
    return QRect(QPoint(qCeil(r.left() * dpr), qCeil(r.top() * dpr)),
                 QPoint(qFloor((r.right() + 1) * dpr) - 1, qFloor((r.bottom() + 1) * dpr) - 1));
}

// The strongest contrast a pixel inside `area` has with `background`: the text's own ink.
double inkContrast(const QImage& image, const QRect& area, QColor background) {
    double best = 1.0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrast(QColor(image.pixel(x, y)), background));
    return best;
}

// The colour most pixels of `area` have: the background the text stands on.
QColor commonColour(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    return QColor(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                      return a.second < b.second;
                  })->first);
}

// A dark scheme as desktops ship them: light text on dark grey.
QPalette darkPalette() {
    QPalette p;
    const QColor window(53, 53, 53);
    const QColor text(238, 238, 238);
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::Mid,
                            QPalette::AlternateBase})
        p.setColor(role, window);
    p.setColor(QPalette::Dark, QColor(35, 35, 35));
    for (const auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        p.setColor(role, text);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

class PaletteContrast : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        saved_ = QApplication::palette();
        if (dark())
            QApplication::setPalette(darkPalette());
    }
    void TearDown() override { QApplication::setPalette(saved_); }
    bool dark() const { return GetParam(); }
    std::string scheme() const { return dark() ? "dark" : "light"; }

    ui::MainWindow& startWithEvents(WindowHarness& h) {
        h.create();
        h.addEvent(at(2026, 12, 14, 6, 0), "USD", "Non-Farm Employment Change", impactHigh);
        h.addEvent(at(2026, 12, 14, 10, 15), "EUR", "CPI m/m", impactMedium);
        h.addEvent(at(2026, 12, 14, 14, 30), "GBP", "Retail Sales m/m", impactLow);
        h.addEvent(at(2026, 12, 14, 18, 45), "JPY", "Unemployment Rate", impactHigh);
        return h.start();
    }

private:
    QPalette saved_;
};

TEST_P(PaletteContrast, GridTextReadsOnItsCellsWhateverThePalette) {
    WindowHarness h(kNow);
    auto& w = startWithEvents(h);
    ASSERT_EQ(w.dayView().nextRow(), 1);
    ui::NewsGrid* grid = controls(w).newsGrid;
    const QImage image = grabOf(grid->viewport());
    // A row before the next event on white, the next event's row on its grey.
    for (const auto& [row, cell] : {std::pair{0, ui::kWhite}, std::pair{1, ui::kLightGrey}}) {
        for (int col = 1; col < 4; ++col) {
            SCOPED_TRACE(scheme() + " row " + std::to_string(row) + " col " + std::to_string(col));
            const QRect area = devicePixels(grid->cellRect(col, row).adjusted(0, 1, 0, 0), image);
            EXPECT_EQ(commonColour(image, area), ui::qcolor(cell));
            EXPECT_GE(inkContrast(image, area, ui::qcolor(cell)), 4.5);
        }
    }
    if (const char* dir = std::getenv("PELLORY_SCREENSHOT_DIR"))
        grabOf(&w).save(QDir(QString::fromLocal8Bit(dir))
                            .filePath(QString::fromStdString("window-" + scheme() + ".png")));

    // The status row of a day without events.
    w.dayView().stepDay(1);
    const QImage status = grabOf(grid->viewport());
    const QRect area = devicePixels(grid->cellRect(3, 0), status);
    EXPECT_GE(inkContrast(status, area, ui::qcolor(ui::kWhite)), 4.5) << scheme();
}

TEST_P(PaletteContrast, ImpactBoxesKeepTheLayoutsBlackOnTheirColours) {
    WindowHarness h(kNow);
    auto& w = h.start();
    ui::OptionsDialog& dialog = w.chrome().optionsDialog();
    dialog.fillFromSettings();
    // Shown, so that the currency list has laid out its items.
    dialog.show();
    ASSERT_TRUE(waitFor([&] { return dialog.isVisible(); }));
    ui::testing::processEvents();
    const auto c = controls(dialog);
    const std::pair<QCheckBox*, std::uint8_t> boxes[] = {{c.highBox, impactHigh},
                                                         {c.mediumBox, impactMedium},
                                                         {c.lowBox, impactLow},
                                                         {c.holidaysBox, impactHoliday}};
    for (const auto& [box, impact] : boxes) {
        SCOPED_TRACE(scheme() + " " + box->text().toStdString());
        const QImage image = grabOf(box);
        const QColor background = ui::impactColor(impact);
        EXPECT_EQ(commonColour(image, image.rect()), background);
        // Black on the layout's red reaches 4.06:1, the most black can on it.
        EXPECT_GE(inkContrast(image, image.rect(), background), impact == impactHigh ? 4.0 : 4.5);
    }
    if (const char* dir = std::getenv("PELLORY_SCREENSHOT_DIR"))
        grabOf(&dialog).save(QDir(QString::fromLocal8Bit(dir))
                                 .filePath(QString::fromStdString("options-" + scheme() + ".png")));
    dialog.hide();
}

TEST_P(PaletteContrast, TheCalendarFollowsThePaletteAndFocusMarksStandOut) {
    WindowHarness h(kNow);
    auto& w = startWithEvents(h);
    ui::DayCalendar* cal = controls(w).calendar;
    const QColor face = w.palette().color(QPalette::Window);

    // A day of the month: its number in the palette's text colour on the palette's background.
    const QRect day = cal->dayRect(QDate(2026, 12, 3));
    QImage image = grabOf(cal);
    QRect area = devicePixels(day, image);
    EXPECT_EQ(commonColour(image, area), face) << scheme();
    EXPECT_GE(inkContrast(image, area, face), 4.5) << scheme();

    // The calendar's mark around the selected day, against the days around it: Tab brings the
    // focus from the note.
    controls(w).noteEdit->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitFor([&] { return controls(w).noteEdit->hasFocus(); }));
    cal->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return cal->hasFocus(); }));
    ASSERT_TRUE(cal->focusMarkShown());
    image = grabOf(cal);
    const QRect selected = devicePixels(cal->dayRect(QDate(2026, 12, 14)), image);
    const QColor mark(image.pixel(selected.right(), selected.center().y()));
    EXPECT_GE(contrast(mark, face), 3.0) << scheme();
    EXPECT_EQ(commonColour(image, devicePixels(cal->dayRect(QDate(2026, 12, 15)), image)), face);

    // The grid's mark, over its white cells and beside every impact colour.
    controls(w).newsGrid->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return controls(w).newsGrid->hasFocus(); }));
    ASSERT_TRUE(controls(w).newsGrid->focusMarkShown());
    image = grabOf(controls(w).newsGrid->viewport());
    const QColor gridMark(image.pixel(image.width() / 2, 0));
    const qreal dpr = image.devicePixelRatio();
    const QColor inner(image.pixel(image.width() - qRound(10 * dpr), image.height() / 2));
    for (const QColor against :
         {ui::qcolor(ui::kWhite), ui::qcolor(ui::kLightGrey), ui::impactColor(impactHigh),
          ui::impactColor(impactMedium), ui::impactColor(impactLow)})
        EXPECT_GE(contrast(gridMark, against), 3.0) << against.name().toStdString();
    EXPECT_EQ(inner, ui::qcolor(ui::kWhite));
    // Away from the keyboard, the mark goes.
    controls(w).noteEdit->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitFor([&] { return controls(w).noteEdit->hasFocus(); }));
    image = grabOf(controls(w).newsGrid->viewport());
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, 0)), ui::qcolor(ui::kWhite));
}

INSTANTIATE_TEST_SUITE_P(Schemes, PaletteContrast, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
} // namespace pellory::test
