// The window as it is drawn: typefaces, the calendar inside its panel, the grid's text, the pin
// while it is held, the options dialog's group box and drop-down, and the keyboard's way round.

#include "frame_support.h"
#include "window_support.h"

#include "ui/day_view.h"
#include "ui/look/glyphs.h"
#include "ui/look/theme.h"
#include "ui/options_dialog.h"
#include "ui/widgets/day_calendar.h"
#include "ui/widgets/news_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace pellory::test {
namespace {

using ui::testing::mouseClick;
using ui::testing::mousePress;
using ui::testing::mouseRelease;

// A Wednesday in the second week row of its month.
const LocalTime kToday = at(2026, 12, 9, 9, 0);

// The options' drop-down, written here and not read from the dialog's code.
constexpr QRect kIntervalPlace{166, 180, 72, 22};

// Tahoma comes from fonts-wine; where it is missing the metrics below do not hold. CI installs
// it and must not skip.
#define REQUIRE_TAHOMA()                                                                           \
    do {                                                                                           \
        if (!QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {                       \
            if (qEnvironmentVariableIsSet("CI"))                                                   \
                FAIL() << "Tahoma is not available (fonts-wine)";                                  \
            GTEST_SKIP() << "fonts-wine is not installed";                                         \
        }                                                                                          \
    } while (false)

QImage grabOf(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool dark(QColor c) {
    return c.lightness() < 110;
}

// The bounding box of the dark pixels inside `area` of `image`; empty when there are none.
QRect inkIn(const QImage& image, const QRect& area) {
    QRect box;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (dark(image.pixelColor(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

TEST(Typefaces, LabelsAndGridUseTahomaFromFontsWine) {
    REQUIRE_TAHOMA();
    WindowHarness h(kToday);
    auto& w = h.start();
    for (QLabel* label : {controls(w).todayLabel, controls(w).newsLabel, controls(w).notesLabel,
                          controls(w).infoLabel}) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_EQ(QFontInfo(label->font()).family(), "Tahoma");
    }
    EXPECT_TRUE(QFontInfo(controls(w).newsLabel->font()).bold());
    EXPECT_EQ(QFontInfo(controls(w).noteEdit->font()).family(), "Tahoma");
    const QFontInfo grid(controls(w).newsGrid->font());
    EXPECT_EQ(grid.family(), "Tahoma");
    EXPECT_EQ(grid.pixelSize(), 11);
    // The note is in the window's font, not in the default of what names none of its own...
    EXPECT_EQ(QFontInfo(controls(w).noteEdit->font()).pixelSize(), 13);
    EXPECT_EQ(controls(w).noteEdit->document()->defaultFont().pixelSize(), 13);
    // ... which is the dialog typeface, as the note's menu shows.
    const std::unique_ptr<QMenu> menu(controls(w).noteEdit->createStandardContextMenu());
    const QFontInfo menuFont(menu->font());
    EXPECT_EQ(menuFont.family(), "Tahoma");
    EXPECT_EQ(menuFont.pixelSize(), 11);
}

// ---- The calendar keeps still inside its panel ----

TEST(CalendarInPanel, EdgeColumnsStayStillAndInsideWhateverIsSelected) {
    WindowHarness h(kToday);
    auto& w = h.start();
    ui::DayCalendar* cal = controls(w).calendar;
    const int lastCol = ui::DayCalendar::kDays - 1;
    EXPECT_LE(cal->height(), controls(w).calendarPanel->height());
    // The calendar fills its panel from the top-left corner: its cells are the panel's too.
    ASSERT_EQ(cal->pos(), QPoint(0, 0));

    // Weeks 2 and 3 hold the same days in every selection below and are never selected.
    const auto snapshot = [&] {
        const QImage image = grabOf(controls(w).calendarPanel);
        std::vector<QRect> shapes;
        for (int week : {2, 3})
            for (int col : {0, lastCol}) {
                const QRect cell = cal->cellRect(week, col);
                shapes.push_back(cell);
                shapes.push_back(inkIn(image, cell));
            }
        return shapes;
    };
    const auto clickAt = [&](const QRect& cell) {
        mouseClick(cal, cell.center());
        ui::testing::processEvents();
    };
    const auto clickCell = [&](int week, int col) { clickAt(cal->cellRect(week, col)); };

    const std::vector<QRect> first = snapshot();
    for (std::size_t i = 0; i < first.size(); i += 2) {
        SCOPED_TRACE(i);
        const QRect cell = first[i];
        const QRect ink = first[i + 1];
        ASSERT_FALSE(ink.isEmpty()) << "no day number drawn";
        EXPECT_TRUE(cell.contains(ink));
        // Fully inside the panel, with the panel's edge not touching the number.
        EXPECT_GE(ink.left(), 1);
        EXPECT_LE(ink.right(), controls(w).calendarPanel->width() - 2);
    }

    // The edge columns of week 1 (a Monday and a Sunday, or the other way round where weeks
    // start on Sunday) and the 1st, by mouse and by keyboard; then a wider window and back.
    const std::pair<const char*, std::function<void()>> selections[] = {
        {"first column", [&] { clickCell(1, 0); }},
        {"last column", [&] { clickCell(1, lastCol); }},
        {"the 1st", [&] { clickAt(cal->dayRect(QDate(2026, 12, 1))); }},
        {"right arrow key",
         [&] {
             clickCell(1, lastCol - 1);
             ui::testing::keyClick(cal, Qt::Key_Right);
         }},
        {"resized",
         [&] {
             w.resize(915, 410);
             ui::testing::processEvents();
             w.resize(615, 410);
             ui::testing::processEvents();
         }},
    };
    for (const auto& [name, select] : selections) {
        SCOPED_TRACE(name);
        select();
        EXPECT_EQ(snapshot(), first);
    }
    EXPECT_EQ(cal->monthShown(), 12);
}

// ---- Clicks anywhere in the calendar run the day change ----

TEST(CalendarClicks, ADayCellAndTheMonthArrowRunTheDayChange) {
    WindowHarness h(kToday);
    auto& w = h.start();
    ui::DayCalendar* cal = controls(w).calendar;

    // A day cell: the date it shows becomes the shown day once the release has been handled.
    const QRect cell = cal->cellRect(2, 2);
    const QDate date = cal->dateInCell(2, 2);
    ASSERT_EQ(date.month(), 12);
    mousePress(cal, cell.center());
    mouseRelease(cal, cell.center());
    ASSERT_TRUE(waitFor([&] { return h.state.currentDay == ui::fromQDate(date); }));
    EXPECT_EQ(controls(w).newsLabel->text().toStdString(),
              "News for " + h.formats.formatDate(ui::fromQDate(date)));

    // The program moves the calendar's date without a click: the shown day stays.
    cal->setSelectedDate(QDate(2026, 12, 3));
    ui::testing::processEvents();
    ASSERT_EQ(h.state.currentDay, ui::fromQDate(date));

    // The previous-month arrow turns the page and runs the day change with the date held.
    const QPoint previous = cal->zoneRect(ui::DayCalendar::Zone::PreviousMonth).center();
    mouseClick(cal, previous);
    ASSERT_TRUE(waitFor([&] { return h.state.currentDay == dayAt(2026, 12, 3); }));
    EXPECT_EQ(cal->monthShown(), 11);
    EXPECT_EQ(cal->selectedDate(), QDate(2026, 12, 3));

    // A right click runs nothing.
    cal->setSelectedDate(QDate(2026, 12, 4));
    mousePress(cal, previous, Qt::RightButton);
    mouseRelease(cal, previous, Qt::RightButton);
    ui::testing::processEvents();
    EXPECT_EQ(h.state.currentDay, dayAt(2026, 12, 3));
    EXPECT_EQ(cal->monthShown(), 12);
}

// ---- Keyboard ----

TEST(KeyboardOrder, TabGoesFromGridToNoteToTheButtonsToCalendarAndRound) {
    WindowHarness h(kToday);
    auto& w = h.start();
    w.activateWindow();
    controls(w).newsGrid->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == controls(w).newsGrid; }));

    // The key carries its character, as a keyboard's does: an editor that takes it types it.
    const auto tab = [](Qt::Key key = Qt::Key_Tab) {
        QWidget* focused = QApplication::focusWidget();
        const auto modifiers = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QStringLiteral("\t"));
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, QStringLiteral("\t"));
        QApplication::sendEvent(focused, &press);
        QApplication::sendEvent(focused, &release);
        ui::testing::processEvents();
        return QApplication::focusWidget();
    };
    const auto inCalendar = [&](QWidget* widget) {
        return widget &&
               (widget == controls(w).calendar || controls(w).calendar->isAncestorOf(widget));
    };

    EXPECT_EQ(tab(), controls(w).noteEdit);
    typeText(controls(w).noteEdit, QStringLiteral("ab"));
    EXPECT_EQ(tab(), controls(w).minimizeButton);
    EXPECT_EQ(tab(), controls(w).onTopButton);
    EXPECT_EQ(tab(), controls(w).menuButton);
    EXPECT_TRUE(inCalendar(tab()));
    EXPECT_EQ(tab(), controls(w).newsGrid);
    // And backwards.
    EXPECT_TRUE(inCalendar(tab(Qt::Key_Backtab)));
    EXPECT_EQ(tab(Qt::Key_Backtab), controls(w).menuButton);
    EXPECT_EQ(tab(Qt::Key_Backtab), controls(w).onTopButton);
    EXPECT_EQ(tab(Qt::Key_Backtab), controls(w).minimizeButton);
    EXPECT_EQ(tab(Qt::Key_Backtab), controls(w).noteEdit);
    EXPECT_EQ(controls(w).noteEdit->toPlainText(), "ab");
    EXPECT_FALSE(controls(w).noteEdit->toPlainText().contains(QLatin1Char('\t')));
}

// ---- The grid's text ----

TEST(GridText, TimesAreDrawnInTheEightPointDialogTypeface) {
    // At half past eleven the noon row is the highlighted one; the first row's ink is the text
    // alone.
    WindowHarness h(at(2026, 12, 9, 11, 30));
    h.create();
    h.addEvent(at(2026, 12, 9, 11, 0), "USD", "Eleven", impactHigh);
    h.addEvent(at(2026, 12, 9, 12, 0), "EUR", "Noon", impactLow);
    auto& w = h.start();
    ASSERT_EQ(controls(w).newsGrid->cell(1, 0), "11:00 am");
    ASSERT_EQ(w.dayView().nextRow(), 1);
    const QImage image = h.gridImage();

    const QFont expected = ui::dialogTypeface();
    const QFontMetrics metrics(expected);
    const QRect tight = metrics.tightBoundingRect(QStringLiteral("11:00 am"));
    // Column 1 of row 0, in the grid's image (its border is one pixel).
    const QRect cell = controls(w).newsGrid->cellRect(1, 0).translated(1, 1);
    const QRect ink = inkIn(image, cell);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.height(), tight.height(), 1);
    EXPECT_NEAR(ink.width(), tight.width(), 2);
    // Its baseline stands 2 pixels plus the ascent below the cell's top.
    EXPECT_NEAR(ink.bottom(), cell.top() + 2 + metrics.ascent() - 1, 1);
    // Room to spare in the 60-pixel column.
    EXPECT_LE(ink.width(), 50);
}

// fonts-wine's bold file carries Tahoma Bold's widths around the regular outlines: registered,
// bold labels came out thin with gaps after the slashes. The regular face emboldened instead.
TEST(Typefaces, BoldLabelsAreBoldAndEvenlySpaced) {
    REQUIRE_TAHOMA();
    const QString text = QStringLiteral("Today: 12/14/2026");
    const auto inkOf = [&](bool bold) {
        QImage image(200, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(ui::tahoma(13, bold));
        p.setPen(ui::qcolor(ui::kGrey));
        p.drawText(2, 17, text);
        p.end();
        long ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += 255 - qGray(image.pixel(x, y));
        return ink;
    };
    EXPECT_GT(inkOf(true), inkOf(false) * 5 / 4) << "bold strokes no heavier than regular";
    const QFontMetrics regular(ui::tahoma(13));
    const QFontMetrics bold(ui::tahoma(13, true));
    EXPECT_LE(bold.horizontalAdvance(QLatin1Char('/')),
              regular.horizontalAdvance(QLatin1Char('/')) + 1)
        << "a gap after the slash";
    EXPECT_LE(bold.horizontalAdvance(text), regular.horizontalAdvance(text) * 11 / 10);
}

// A label with no room to grow (the options' interval label) keeps its text whole in every
// face: Tahoma, the condensed stand-in, and the plain one.
TEST(Typefaces, ALabelShrinksByWholePixelsUntilItsTextFits) {
    const QString text = QStringLiteral("Update News every");
    const int room = kIntervalPlace.left() - 2 - 42;
    for (const char* family : {"Tahoma", "DejaVu Sans Condensed", "DejaVu Sans"}) {
        SCOPED_TRACE(family);
        QFont font{QString::fromLatin1(family)};
        font.setPixelSize(13);
        const QFont fitted = ui::fittingFont(font, text, room);
        EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(text), room);
        // Never smaller than it must be.
        if (fitted.pixelSize() < 13) {
            QFont larger = fitted;
            larger.setPixelSize(fitted.pixelSize() + 1);
            EXPECT_GT(QFontMetrics(larger).horizontalAdvance(text), room);
        }
    }
    QFont plain(QStringLiteral("DejaVu Sans"));
    plain.setPixelSize(13);
    ASSERT_GT(QFontMetrics(plain).horizontalAdvance(text), room) << "the case no longer arises";
    EXPECT_LT(ui::fittingFont(plain, text, room).pixelSize(), 13);
}

// ---- The on-top pin while the mouse holds it ----

// The grey pixels of a glyph or of a button's image, relative to their bounding box.
std::set<std::pair<int, int>> greyShape(const QImage& image) {
    std::set<std::pair<int, int>> points;
    int left = image.width();
    int top = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == ui::qcolor(ui::kGrey)) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == ui::qcolor(ui::kGrey))
                points.insert({x - left, y - top});
    return points;
}

TEST(OnTopPin, TheStandingPinShowsWhileHeldAndWhilePressed) {
    WindowHarness h(kToday);
    auto& w = h.start();
    const auto standing = greyShape(ui::onTopGlyph(true).convertToFormat(QImage::Format_RGB32));
    const auto lying = greyShape(ui::onTopGlyph(false).convertToFormat(QImage::Format_RGB32));
    ASSERT_NE(standing, lying);
    const QPoint middle = controls(w).onTopButton->rect().center();
    const auto shown = [&] { return greyShape(grabOf(controls(w).onTopButton)); };

    ASSERT_FALSE(controls(w).onTopButton->isChecked());
    EXPECT_EQ(shown(), lying);
    mousePress(controls(w).onTopButton, middle);
    EXPECT_EQ(shown(), standing) << "held down while released";
    mouseRelease(controls(w).onTopButton, middle);
    ASSERT_TRUE(controls(w).onTopButton->isChecked());
    EXPECT_EQ(shown(), standing);
    mousePress(controls(w).onTopButton, middle);
    EXPECT_EQ(shown(), standing) << "held down while pressed";
    mouseRelease(controls(w).onTopButton, middle);
    ASSERT_FALSE(controls(w).onTopButton->isChecked());
    EXPECT_EQ(shown(), lying);
}

// ---- Options dialog ----

class OptionsDrawn : public ::testing::Test {
protected:
    OptionsDrawn() : dialog(state, nullptr) {
        dialog.fillFromSettings();
        dialog.show();
        ui::testing::processEvents();
    }
    AppState state;
    ui::OptionsDialog dialog;
};

TEST_F(OptionsDrawn, TheGroupBoxFrameIsOneLineRunningThroughItsCaption) {
    const QImage image = grabOf(controls(dialog).newsGroup);
    const int w = image.width();
    // The top line: the first dark row at the left edge, which runs left of the caption.
    int line = -1;
    for (int y = 0; y < image.height() && line < 0; ++y)
        if (dark(image.pixelColor(0, y)))
            line = y;
    ASSERT_GE(line, 0);
    for (int x = 0; x < 8; ++x)
        EXPECT_TRUE(dark(image.pixelColor(x, line))) << "left of the caption at x " << x;
    EXPECT_TRUE(dark(image.pixelColor(w - 1, line)));
    EXPECT_TRUE(dark(image.pixelColor(w - 5, line))) << "right of the caption";
    // The caption's letters reach above and below the line.
    const int captionWidth = QFontMetrics(controls(dialog).newsGroup->font())
                                 .horizontalAdvance(controls(dialog).newsGroup->title());
    const QRect caption = inkIn(image, QRect(9, 0, captionWidth, line + 12));
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_LT(caption.top(), line);
    EXPECT_GT(caption.bottom(), line);
    // One line, not a two-tone frame: the rows next to it are the dialog's background.
    const QColor face = dialog.palette().color(QPalette::Window);
    EXPECT_EQ(image.pixelColor(3, line + 1), face);
    EXPECT_EQ(image.pixelColor(3, line - 1), face);
    EXPECT_EQ(image.pixelColor(w - 2, line + 5), face);
    EXPECT_TRUE(dark(image.pixelColor(w - 1, line + 5))) << "right edge";
    EXPECT_TRUE(dark(image.pixelColor(3, image.height() - 1))) << "bottom edge";
}

TEST_F(OptionsDrawn, TheDropDownShowsFocusInsideItsVisiblePart) {
    const QRect visible(2, 2, 68, 18);
    const QColor highlight = controls(dialog).intervalBox->palette().color(QPalette::Highlight);
    const auto highlighted = [&] {
        const QImage image = grabOf(controls(dialog).intervalBox);
        int n = 0;
        for (int y = visible.top(); y <= visible.bottom(); ++y)
            for (int x = visible.left(); x <= visible.right(); ++x)
                n += image.pixelColor(x, y) == highlight;
        return n;
    };
    dialog.activateWindow();
    controls(dialog).currencyList->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return controls(dialog).currencyList->hasFocus(); }));
    EXPECT_EQ(highlighted(), 0);
    controls(dialog).intervalBox->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return controls(dialog).intervalBox->hasFocus(); }));
    EXPECT_GT(highlighted(), 300);
}

TEST_F(OptionsDrawn, UpdateNewsEveryKeepsClearOfTheDropDownsFrame) {
    REQUIRE_TAHOMA();
    // The ink of the whole text fits the label.
    EXPECT_LT(QFontMetrics(controls(dialog).intervalLabel->font())
                  .tightBoundingRect(controls(dialog).intervalLabel->text())
                  .right(),
              controls(dialog).intervalLabel->width());
    const QImage image = grabOf(&dialog);
    const QRect frame = kIntervalPlace;
    const QRect ink = inkIn(image, QRect(42, 182, frame.left() - 42, 16));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LT(ink.right(), frame.left() - 1) << "the label touches the frame";
}

} // namespace
} // namespace pellory::test
