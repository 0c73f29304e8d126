// The day view: layout and anchors, the grid's painting, status texts, scrolling and the wheel.

#include "frame_support.h"
#include "window_support.h"

#include "zone_guard.h"

#include "ui/day_view.h"
#include "ui/widgets/day_calendar.h"
#include "ui/widgets/news_grid.h"
#include "ui/widgets/note_editor_adapter.h"

#include <QApplication>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace pellory::test {
namespace {

const LocalTime kWednesday = at(2016, 3, 9, 12, 0); // ISO week 10 of 2016

QColor rgb(int r, int g, int b) {
    return QColor(r, g, b);
}

void wheel(QWidget* target, int delta) {
    const QPointF pos(50, 50);
    QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &e);
}

// Twelve (or `count`) events of today at 08:00, 09:00, ...
void addHourly(WindowHarness& h, int count) {
    for (int i = 0; i < count; ++i)
        h.addEvent(at(2016, 3, 9, 8 + i), "USD", "Event " + std::to_string(i), impactHigh);
}

// The sides a control keeps its distance to when the window grows.
enum class Anchors { leftTop, topRight, leftTopRight, allSides };

struct Geometry {
    const char* name;
    std::function<QWidget*(ui::MainWindow&)> widget;
    QRect designed; // at the smallest size, 615 by 410; a width of 0: sized to its text
    Anchors anchors;
};

// Where an anchored control lies once the window is dx wider and dy taller.
QRect anchored(const QRect& designed, Anchors anchors, int dx, int dy) {
    switch (anchors) {
    case Anchors::leftTop:
        return designed;
    case Anchors::topRight:
        return designed.translated(dx, 0);
    case Anchors::leftTopRight:
        return designed.adjusted(0, 0, dx, 0);
    case Anchors::allSides:
        return designed.adjusted(0, 0, dx, dy);
    }
    return designed;
}

TEST(DayViewLayout, ControlsSitAtTheirPlacesAndFollowTheirAnchors) {
    WindowHarness h(kWednesday);
    auto& w = h.start();
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.minimumSize(), QSize(615, 410));
    EXPECT_EQ(w.maximumSize(), QSize(2000, 2000));
    EXPECT_EQ(w.font().family(), "Tahoma");
    EXPECT_EQ(w.font().pixelSize(), 13);
    EXPECT_EQ(w.palette().color(QPalette::Window), w.palette().color(QPalette::Button));
    EXPECT_EQ(w.windowTitle(), titleWithVersion());
    EXPECT_EQ(controls(w).infoLabel->text(), titleWithVersion());
    EXPECT_EQ(controls(w).todayLabel->text(), "Today: 3/9/2016");
    EXPECT_EQ(controls(w).newsLabel->text(), "News for Today");
    EXPECT_EQ(controls(w).notesLabel->text(), "Notes for Today");

    const int calHeight = controls(w).calendar->height();
    EXPECT_LE(calHeight, 165);
    // The layout at the design size, in the window's client coordinates (children in their panel's),
    // with each control's anchors. Written here, not read from the window's code: a wrong
    // number there must fail this table. Self-sizing labels: only their fixed edge is given.
    const Geometry table[] = {
        {"newsLabel",
         [](auto& m) { return controls(m).newsLabel; },
         {208, 8, 0, 0},
         Anchors::topRight},
        {"notesLabel",
         [](auto& m) { return controls(m).notesLabel; },
         {9, 194, 0, 0},
         Anchors::leftTop},
        {"calendarPanel",
         [](auto& m) { return controls(m).calendarPanel; },
         {8, 26, 193, 165},
         Anchors::leftTopRight},
        // The calendar fills its panel's width at its top, at its own height.
        {"calendar",
         [](auto& m) { return controls(m).calendar; },
         {0, 0, 193, calHeight},
         Anchors::leftTopRight},
        {"newsGrid",
         [](auto& m) { return controls(m).newsGrid; },
         {207, 30, 400, 156},
         Anchors::topRight},
        {"notePanel",
         [](auto& m) { return controls(m).notePanel; },
         {8, 215, 599, 183},
         Anchors::allSides},
        // The note fills its panel inside the panel's 1-pixel border.
        {"noteEdit",
         [](auto& m) { return controls(m).noteEdit; },
         {1, 1, 597, 181},
         Anchors::allSides},
        // The tool buttons in the top right corner.
        {"minimizeButton",
         [](auto& m) { return controls(m).minimizeButton; },
         {535, 2, 23, 22},
         Anchors::topRight},
        {"onTopButton",
         [](auto& m) { return controls(m).onTopButton; },
         {559, 2, 23, 22},
         Anchors::topRight},
        {"menuButton",
         [](auto& m) { return controls(m).menuButton; },
         {583, 2, 23, 22},
         Anchors::topRight},
    };
    auto check = [&](bool wide) {
        for (const auto& row : table) {
            SCOPED_TRACE(std::string(row.name) + (wide ? " at 900x600" : " at 615x410"));
            const QRect want =
                wide ? anchored(row.designed, row.anchors, 900 - 615, 600 - 410) : row.designed;
            const QRect got = row.widget(w)->geometry();
            EXPECT_EQ(got.topLeft(), want.topLeft());
            if (want.width() > 0) {
                EXPECT_EQ(got.size(), want.size());
            }
        }
        // Centred over the calendar panel and under the grid.
        EXPECT_EQ(controls(w).todayLabel->y(), 8);
        EXPECT_EQ(controls(w).todayLabel->x(),
                  8 + (controls(w).calendarPanel->width() - controls(w).todayLabel->width()) / 2);
        EXPECT_EQ(controls(w).infoLabel->y(), 192);
        EXPECT_EQ(controls(w).infoLabel->x(),
                  controls(w).newsGrid->x() + (400 - controls(w).infoLabel->width()) / 2);
        EXPECT_EQ(controls(w).newsGrid->clientHeight(), 154);
        EXPECT_EQ(controls(w).newsGrid->visibleRowCount(), 7);
    };
    EXPECT_EQ(w.size(), QSize(615, 410));
    check(false);
    w.resize(900, 600);
    ASSERT_TRUE(waitFor([&] { return w.size() == QSize(900, 600); }));
    check(true);
    EXPECT_EQ(controls(w).newsGrid->colWidth(3), 290);
}

TEST(DayViewCalendar, SevenColumnsWithoutWeekNumbersAndClickRunsTheDayChange) {
    WindowHarness h(kWednesday);
    auto& w = h.start();
    ui::DayCalendar* calendar_ = controls(w).calendar;
    // The seven day columns take the whole width: no column of week numbers before them.
    EXPECT_EQ(calendar_->cellRect(0, 0).left(), 0);
    EXPECT_EQ(calendar_->cellRect(0, ui::DayCalendar::kDays - 1).right(), calendar_->width() - 1);
    EXPECT_EQ(calendar_->selectedDate(), QDate(2016, 3, 9));
    // Setting the date from the program leaves the shown day alone; a click moves it.
    calendar_->setSelectedDate(QDate(2016, 3, 11));
    EXPECT_EQ(h.state.currentDay, dayAt(2016, 3, 9));
    const QRect eleventh = calendar_->dayRect(QDate(2016, 3, 11));
    ASSERT_FALSE(eleventh.isEmpty());
    ui::testing::mouseClick(calendar_, eleventh.center());
    ASSERT_TRUE(waitFor([&] { return h.state.currentDay == dayAt(2016, 3, 11); }));
    EXPECT_EQ(controls(w).newsLabel->text(), "News for 3/11/2016");
}

// Whatever the mouse does in the calendar, it ends on the day the grid, the note and the labels
// show: a release on a day shows that day, a release outside puts the selection back.
TEST(DayViewCalendar, EveryMouseSequenceEndsOnTheDayShown) {
    using Zone = ui::DayCalendar::Zone;
    using Step = std::function<void(ui::DayCalendar*)>;
    const auto day = [](int d) {
        return [d](ui::DayCalendar* calendar_) {
            return calendar_->dayRect(QDate(2016, 3, d)).center();
        };
    };
    const auto arrow = [](ui::DayCalendar* calendar_) {
        return calendar_->zoneRect(Zone::NextMonth).center();
    };
    // Below the calendar, in the note: the calendar keeps the grab and gets the release there.
    const auto outside = [](ui::DayCalendar* calendar_) {
        return QPoint(calendar_->width() / 2, 300);
    };
    using Where = std::function<QPoint(ui::DayCalendar*)>;
    const auto press = [](Where w) -> Step {
        return
            [w](ui::DayCalendar* calendar_) { ui::testing::mousePress(calendar_, w(calendar_)); };
    };
    const auto move = [](Where w) -> Step {
        return [w](ui::DayCalendar* calendar_) {
            ui::testing::mouseMove(calendar_, w(calendar_), true);
        };
    };
    const auto release = [](Where w) -> Step {
        return
            [w](ui::DayCalendar* calendar_) { ui::testing::mouseRelease(calendar_, w(calendar_)); };
    };
    const auto key = [](int k) -> Step {
        return [k](ui::DayCalendar* calendar_) { ui::testing::keyClick(calendar_, k); };
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int shownDay; // of March 2016; today is the 9th
        int monthShown;
    };
    const Case cases[] = {
        {"press and release on one day", {press(day(11)), release(day(11))}, 11, 3},
        {"press on one day, release on another",
         {press(day(11)), move(day(12)), release(day(12))},
         12,
         3},
        {"dragged across days, released outside",
         {press(day(11)), move(day(12)), move(outside), release(outside)},
         9,
         3},
        {"pressed on a day, released outside at once", {press(day(16)), release(outside)}, 9, 3},
        {"the month arrow, pressed and released on it", {press(arrow), release(arrow)}, 9, 4},
        {"the month arrow, released outside", {press(arrow), release(outside)}, 9, 3},
        {"a key moves the date, then a click on a day",
         {key(Qt::Key_Right), press(day(11)), release(day(11))},
         11,
         3},
        {"a key moves the date, then a press released outside",
         {key(Qt::Key_Right), press(day(11)), release(outside)},
         9,
         3},
        {"a key moves the date, then a click on the arrow",
         {key(Qt::Key_Right), press(arrow), release(arrow)},
         10,
         4},
        {"a key while the button is held, released on the pressed day",
         {press(day(11)), key(Qt::Key_Right), release(day(11))},
         11,
         3},
        {"a key while the button is held, released outside",
         {press(day(11)), key(Qt::Key_Down), release(outside)},
         9,
         3},
        {"keys and Enter, no mouse",
         {key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_Enter)},
         11,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness h(kWednesday);
        h.create();
        addHourly(h, 12);
        auto& w = h.start();
        const std::int32_t todaysNextRow = w.dayView().nextRow();
        ASSERT_GE(todaysNextRow, 0);
        ui::DayCalendar* calendar_ = controls(w).calendar;
        calendar_->setFocus();
        for (const Step& step : c.steps)
            step(calendar_);
        // The click's day change is queued; let it run.
        const QDate shown(2016, 3, c.shownDay);
        ASSERT_TRUE(waitFor([&] { return h.state.currentDay == ui::fromQDate(shown); }));
        ui::testing::processEvents();
        w.dayView().refreshView();
        EXPECT_EQ(h.state.currentDay, ui::fromQDate(shown));
        EXPECT_EQ(calendar_->selectedDate().toString(Qt::ISODate).toStdString(),
                  shown.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(calendar_->monthShown(), c.monthShown);
        const QString dayText =
            c.shownDay == 9 ? QStringLiteral("Today") : shown.toString(QStringLiteral("M/d/yyyy"));
        EXPECT_EQ(controls(w).newsLabel->text().toStdString(),
                  ("News for " + dayText).toStdString());
        EXPECT_EQ(controls(w).notesLabel->text().toStdString(),
                  ("Notes for " + dayText).toStdString());
        // The next event keeps its highlight on today, and no other day has one.
        EXPECT_EQ(w.dayView().nextRow(), c.shownDay == 9 ? todaysNextRow : -1);
    }
}

// "Today:" comes from the clock at every tick, never from the day shown; at midnight it moves
// by itself, and the "Today" of the other labels and the highlight follow the calendar's date.
TEST(DayViewLabels, TodayFollowsTheClockAtEveryTick) {
    struct Labels {
        std::string today;
        std::string day; // after "News for " and "Notes for "
        int nextRow;
    };
    struct Case {
        const char* name;
        LocalTime now;
        Day shown;
        std::int64_t advanceSeconds;
        Labels before;
        Labels after;
    };
    const Case cases[] = {
        {"another day shown",
         at(2016, 3, 9, 12, 0),
         dayAt(2016, 3, 11),
         60,
         {"Today: 3/9/2016", "3/11/2016", -1},
         {"Today: 3/9/2016", "3/11/2016", -1}},
        {"midnight while today is shown",
         at(2016, 3, 9, 23, 59, 58),
         dayAt(2016, 3, 9),
         5,
         {"Today: 3/9/2016", "Today", 1},
         {"Today: 3/10/2016", "3/9/2016", -1}},
        {"midnight reaches the day shown",
         at(2016, 3, 9, 23, 59, 58),
         dayAt(2016, 3, 10),
         5,
         {"Today: 3/9/2016", "3/10/2016", -1},
         {"Today: 3/10/2016", "Today", 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness h(c.now);
        h.create();
        h.state.lastUpdate = c.now; // no fetch during the test
        h.addEvent(at(2016, 3, 9, 8), "USD", "Morning", impactHigh);
        h.addEvent(at(2016, 3, 9, 23, 59, 59), "USD", "Last second", impactHigh);
        h.addEvent(at(2016, 3, 10, 0, 0, 1), "USD", "First second", impactHigh);
        h.addEvent(at(2016, 3, 10, 9), "USD", "Next morning", impactHigh);
        auto& w = h.start();
        static_cast<ui::DayCalendar*>(controls(w).calendar)->setDate(c.shown);
        w.dayView().showDay();

        const auto expectLabels = [&](const Labels& want) {
            EXPECT_EQ(controls(w).todayLabel->text().toStdString(), want.today);
            EXPECT_EQ(controls(w).newsLabel->text().toStdString(), "News for " + want.day);
            EXPECT_EQ(controls(w).notesLabel->text().toStdString(), "Notes for " + want.day);
            EXPECT_EQ(w.dayView().nextRow(), want.nextRow);
        };
        expectLabels(c.before);

        int ticks = 0;
        QObject::connect(controls(w).tickTimer, &QTimer::timeout, [&] { ++ticks; });
        h.clock.advanceSeconds(c.advanceSeconds);
        ASSERT_TRUE(waitFor([&] { return ticks >= 1; }, 10000));
        expectLabels(c.after);
        EXPECT_EQ(h.state.currentDay, c.shown); // the day shown stays until the user changes it
    }
}

TEST(DayViewGrid, PaintsImpactColoursHighlightAndSeparators) {
    WindowHarness h(kWednesday);
    h.create();
    h.addEvent(at(2016, 3, 9, 8), "USD", "High one", impactHigh);
    h.addEvent(at(2016, 3, 9, 10), "EUR", "Medium one", impactMedium);
    h.addEvent(at(2016, 3, 9, 13), "GBP", "Low one", impactLow);
    h.addEvent(at(2016, 3, 9, 15), "ALL", "Other one", impactOther);
    h.addEvent(at(2016, 3, 9, 16), "USD", "Holiday one", impactHoliday);
    auto& w = h.start();
    ASSERT_EQ(w.dayView().nextRow(), 2); // 13:00 is the first event still to come
    ASSERT_EQ(controls(w).newsGrid->rowCount(), 5);
    EXPECT_EQ(controls(w).newsGrid->cell(1, 2), "1:00 pm");
    EXPECT_EQ(controls(w).newsGrid->cell(2, 2), "GBP");
    EXPECT_EQ(controls(w).newsGrid->cell(3, 2), "Low one");

    const QImage img = h.gridImage();
    const QColor white = rgb(255, 255, 255), grey = rgb(220, 220, 220);
    const QColor impacts[] = {rgb(221, 0, 0), rgb(228, 135, 30), rgb(239, 218, 3), grey, grey};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        const int y = row * 22;
        EXPECT_EQ(h.gridPixel(img, 5, y + 11), impacts[row]);
        EXPECT_EQ(h.gridPixel(img, 5, y), impacts[row]) << "column 0 has no separator";
        // Background below the text of columns 1..3.
        const QColor background = row == 2 ? grey : white;
        for (int x : {11, 69, 71, 109, 111, 380})
            EXPECT_EQ(h.gridPixel(img, x, y + 20), background) << x;
        // Separator on the top edge of columns 1..3 from row 1 on, up to the last pixel.
        for (int x : {10, 69, 70, 109, 110, 396})
            EXPECT_EQ(h.gridPixel(img, x, y), row == 0 ? white : grey) << x;
    }
    // Texts: centred in columns 1 and 2, 2 pixels from the left in column 3, 2 from the top.
    auto darkIn = [&](QRect r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (h.gridPixel(img, x, y).lightness() < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(darkIn({112, 2, 20, 14}));
    EXPECT_FALSE(darkIn({110, 0, 2, 22}));
    EXPECT_FALSE(darkIn({110, 0, 287, 2}));
    EXPECT_TRUE(darkIn({86, 22, 24, 16}));
    EXPECT_FALSE(darkIn({70, 22, 3, 22}));
}

TEST(DayViewGrid, RowTooltipsShowForecastAndPrevious) {
    WindowHarness h(kWednesday);
    h.create();
    h.addEvent(at(2016, 3, 9, 8), "USD", "With both", impactHigh);
    h.addEvent(at(2016, 3, 9, 10), "EUR", "Without", impactMedium);
    h.addEvent(at(2016, 3, 9, 13), "GBP", "Previous only", impactLow);
    DetailsByEvent byEvent;
    for (const NewsEvent& n : h.state.newsList) {
        if (n.title == "With both")
            byEvent[n] = {"0.3%", "0.2%"};
        if (n.title == "Previous only")
            byEvent[n] = {"", "-12K"};
    }
    h.state.newsList.applyDetails(byEvent);
    auto& w = h.start();
    ASSERT_EQ(controls(w).newsGrid->rowCount(), 3);
    // The details are the tooltip's last line; a row without details has none.
    const auto lastLine = [&](int row) {
        QTextDocument doc;
        doc.setHtml(w.dayView().rowToolTip(row));
        return doc.toPlainText().replace(QChar::LineSeparator, '\n').split('\n').last();
    };
    EXPECT_EQ(lastLine(0), QString::fromUtf8("Forecast 0.3% \u00B7 Previous 0.2%"));
    EXPECT_FALSE(lastLine(1).contains("Forecast") || lastLine(1).contains("Previous"));
    EXPECT_EQ(lastLine(2), "Previous -12K");

    // Resting the pointer on the first row shows its tooltip.
    QWidget* viewport = controls(w).newsGrid->viewport();
    const QPoint pos(100, ui::NewsGrid::kDefaultRowHeight / 2);
    QHelpEvent help(QEvent::ToolTip, pos, viewport->mapToGlobal(pos));
    QCoreApplication::sendEvent(viewport, &help);
    EXPECT_EQ(QToolTip::text(), w.dayView().rowToolTip(0));
}

TEST(DayViewGrid, StatusRowWithEmptyCacheIsWhiteAndUnhighlighted) {
    WindowHarness h(kWednesday);
    h.create();
    auto& w = h.start();
    w.dayView().fillNewsGrid(false); // the status text of the day instead of the download notice
    EXPECT_EQ(controls(w).newsGrid->rowCount(), 1);
    EXPECT_EQ(controls(w).newsGrid->cell(3, 0), "No News");
    EXPECT_TRUE(w.dayView().rowColors().empty());
    EXPECT_EQ(w.dayView().nextRow(), -1);
    const QImage img = h.gridImage();
    EXPECT_EQ(h.gridPixel(img, 5, 11), rgb(255, 255, 255));
    EXPECT_EQ(h.gridPixel(img, 30, 20), rgb(255, 255, 255));
}

TEST(DayViewGrid, TodayWithoutShownEventsHighlightsTheStatusRow) {
    WindowHarness h(kWednesday);
    h.create();
    h.addEvent(at(2016, 3, 10, 9), "USD", "Tomorrow", impactHigh);
    auto& w = h.start();
    EXPECT_EQ(controls(w).newsGrid->cell(3, 0), "No News");
    EXPECT_EQ(w.dayView().nextRow(), 0);
    const QImage img = h.gridImage();
    EXPECT_EQ(h.gridPixel(img, 5, 11), rgb(255, 255, 255));
    EXPECT_EQ(h.gridPixel(img, 30, 20), rgb(220, 220, 220));
    EXPECT_EQ(h.gridPixel(img, 300, 20), rgb(220, 220, 220));
}

TEST(DayViewGrid, StatusTextsCompareIsoWeekNumbersOnly) {
    struct Case {
        LocalTime today;
        Day shown;
        const char* text;
    } cases[] = {
        {at(2016, 1, 1, 9), dayAt(2015, 12, 28), "No News"}, // both in week 53 of 2015
        {at(2016, 1, 1, 9), dayAt(2016, 1, 4), "News is not published yet"},
        {at(2016, 1, 1, 9), dayAt(2015, 12, 27), "News is not available"},
        {at(2014, 12, 29, 9), dayAt(2015, 1, 2), "No News"}, // week 1 of 2015 starts in 2014
        {at(2014, 12, 29, 9), dayAt(2014, 12, 28), "News is not available"},
        {at(2016, 3, 9, 9), dayAt(2015, 3, 4), "No News"}, // week 10, a year apart
        {at(2016, 3, 9, 9), dayAt(2016, 3, 9), "No News"},
    };
    for (const auto& c : cases) {
        WindowHarness h(c.today);
        h.create();
        h.addEvent(c.today + std::chrono::days{40}, "USD", "Far away",
                   impactHigh); // cache not empty
        auto& w = h.start();
        static_cast<ui::DayCalendar*>(controls(w).calendar)->setDate(c.shown);
        w.dayView().showDay();
        EXPECT_EQ(controls(w).newsGrid->cell(3, 0), c.text) << h.formats.formatDate(c.shown);
    }
}

TEST(DayViewGrid, TimeColumnUsesTheShortTimeFormatLowerCased) {
    struct Case {
        LocaleFormats formats;
        int hour, minute;
        const char* text;
    } cases[] = {
        {LocaleFormats::usLike(), 20, 5, "8:05 pm"},
        {LocaleFormats::usLike(), 0, 30, "12:30 am"},
        {LocaleFormats::germanLike(), 8, 5, "08:05"},
    };
    for (const auto& c : cases) {
        WindowHarness h(at(2016, 3, 9, 1));
        h.formats = c.formats;
        h.create();
        h.addEvent(at(2016, 3, 9, c.hour, c.minute), "USD", "E", impactLow);
        auto& w = h.start();
        EXPECT_EQ(controls(w).newsGrid->cell(1, 0), c.text);
    }
}

// Without GMTOffset in the settings file the zone's rules place the events, daylight saving
// included: New York switched to summer time on Sunday 2016-03-13.
TEST(DayViewGrid, WithoutGmtOffsetTheZoneRulesGiveTheLocalTimes) {
    ZoneGuard zone("America/New_York");
    WindowHarness h(at(2016, 3, 14, 16, 0)); // the clock's instant: noon in New York
    h.zoneRules = true;
    h.writeIni("[Config]\r\nLastUpdate=3/14/2016 11:59:00 AM\r\n[News]\r\nNews=4\r\n"
               "n1=Before the switch|USD|1457704800|3\r\n" // 2016-03-11 14:00 GMT
               "n2=Morning|USD|1457962200|3\r\n"           // 2016-03-14 13:30 GMT
               "n3=Afternoon|USD|1457978400|2\r\n"         // 2016-03-14 18:00 GMT
               "n4=Late|USD|1458012600|1\r\n");            // 2016-03-15 03:30 GMT
    auto& w = h.start();
    ASSERT_EQ(h.state.gmtOffset, std::nullopt);
    ASSERT_EQ(controls(w).newsGrid->rowCount(), 3);
    const char* const times[] = {"9:30 am", "2:00 pm", "11:30 pm"};
    const char* const titles[] = {"Morning", "Afternoon", "Late"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(controls(w).newsGrid->cell(1, row), times[row]);
        EXPECT_EQ(controls(w).newsGrid->cell(3, row), titles[row]);
    }
    EXPECT_EQ(w.dayView().nextRow(), 1); // 9:30 is past at noon, 2:00 pm is not

    static_cast<ui::DayCalendar*>(controls(w).calendar)->setDate(dayAt(2016, 3, 11));
    w.dayView().showDay();
    ASSERT_EQ(controls(w).newsGrid->rowCount(), 1);
    EXPECT_EQ(controls(w).newsGrid->cell(1, 0), "9:00 am"); // standard time before the switch
    EXPECT_EQ(controls(w).newsGrid->cell(3, 0), "Before the switch");
}

TEST(DayViewScroll, NextEventIsScrolledIntoViewWhenItChanges) {
    struct Case {
        int events;
        int nextHour, nextMinute; // "now"
        int nextRow, topRow;
    } cases[] = {
        {12, 10, 30, 3, 3}, {12, 16, 30, 9, 5}, {12, 7, 30, 0, 0},
        {5, 10, 30, 3, 0},  {5, 11, 30, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.events) + " events, next row " + std::to_string(c.nextRow));
        WindowHarness h(at(2016, 3, 9, c.nextHour, c.nextMinute));
        h.create();
        addHourly(h, c.events);
        auto& w = h.start();
        EXPECT_EQ(w.dayView().nextRow(), c.nextRow);
        EXPECT_EQ(controls(w).newsGrid->topRow(), c.topRow);
    }

    // Between changes of the next event the user scrolls freely; the next change scrolls again.
    WindowHarness h(at(2016, 3, 9, 10, 30));
    h.create();
    addHourly(h, 12);
    auto& w = h.start();
    ASSERT_EQ(controls(w).newsGrid->topRow(), 3);
    controls(w).newsGrid->setTopRow(0);
    w.dayView().refreshView();
    EXPECT_EQ(controls(w).newsGrid->topRow(), 0);
    h.clock.advanceSeconds(3600);
    w.dayView().refreshView();
    EXPECT_EQ(w.dayView().nextRow(), 4);
    EXPECT_EQ(controls(w).newsGrid->topRow(), 4);
    // A refill after a fetch keeps the position; a day change starts from the next event.
    controls(w).newsGrid->setTopRow(1);
    w.dayView().fillNewsGrid(true);
    EXPECT_EQ(controls(w).newsGrid->topRow(), 1);
    w.dayView().showDay();
    EXPECT_EQ(controls(w).newsGrid->topRow(), 4);
}

TEST(DayViewScroll, WheelMovesOneRowPerNotchAndStopsAtBothEnds) {
    WindowHarness h(at(2016, 3, 9, 7, 0));
    h.create();
    addHourly(h, 12);
    auto& w = h.start();
    QWidget* vp = controls(w).newsGrid->viewport();
    ASSERT_EQ(controls(w).newsGrid->topRow(), 0);
    wheel(vp, 120); // up at the top
    EXPECT_EQ(controls(w).newsGrid->topRow(), 0);
    wheel(vp, -120);
    EXPECT_EQ(controls(w).newsGrid->topRow(), 1);
    wheel(vp, -240); // two notches at once
    EXPECT_EQ(controls(w).newsGrid->topRow(), 3);
    wheel(vp, -60); // half a notch waits for its other half
    EXPECT_EQ(controls(w).newsGrid->topRow(), 3);
    wheel(vp, -60);
    EXPECT_EQ(controls(w).newsGrid->topRow(), 4);
    for (int i = 0; i < 5; ++i)
        wheel(vp, -120);
    EXPECT_EQ(controls(w).newsGrid->topRow(), 5);          // the last row is fully visible
    wheel(controls(w).newsGrid->verticalScrollBar(), 120); // over the scroll bar: the same rule
    EXPECT_EQ(controls(w).newsGrid->topRow(), 4);
    EXPECT_TRUE(controls(w).newsGrid->verticalScrollBar()->isVisibleTo(controls(w).newsGrid));
}

TEST(DayViewGrid, ClickingTheGridSelectsNothingAndHoverTakesTheFocus) {
    WindowHarness h(at(2016, 3, 9, 10, 30));
    h.create();
    addHourly(h, 4);
    auto& w = h.start();
    const QImage before = h.gridImage();
    QWidget* vp = controls(w).newsGrid->viewport();
    for (QPoint p : {QPoint(150, 30), QPoint(30, 5), QPoint(300, 70)}) {
        QMouseEvent press(QEvent::MouseButtonPress, p, vp->mapToGlobal(p), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, p, vp->mapToGlobal(p), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &press);
        QCoreApplication::sendEvent(vp, &release);
    }
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(controls(w).newsGrid, &down);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.gridImage(), before);

    QEvent enterNote(QEvent::Enter);
    QCoreApplication::sendEvent(controls(w).noteEdit, &enterNote);
    EXPECT_EQ(w.focusWidget(), controls(w).noteEdit);
    QEvent enterGrid(QEvent::Enter);
    QCoreApplication::sendEvent(controls(w).newsGrid, &enterGrid);
    EXPECT_EQ(w.focusWidget(), controls(w).newsGrid);
}

} // namespace
} // namespace pellory::test

namespace pellory::test {
namespace {

TEST(NoteEditorAdapter, BytesCarryCrLfBreaksAndEveryCharacter) {
    QPlainTextEdit edit;
    ui::NoteEditorAdapter adapter(edit);
    EXPECT_TRUE(adapter.isEmpty());
    // `shown` as toPlainText() gives it, which turns a no-break space into a blank; the
    // export keeps it.
    struct Case {
        std::string in, shown, out;
    } cases[] = {
        {"a\r\nb\rc\nd", "a\nb\nc\nd", "a\r\nb\r\nc\r\nd"},
        {"line\r\n", "line\n", "line\r\n"},
        {"\r\n\r\n", "\n\n", "\r\n\r\n"},
        {"Z\xC3\xBCrich\xC2\xA0"
         "1",
         "Z\u00fcrich 1",
         "Z\xC3\xBCrich\xC2\xA0"
         "1"},
        {" ", " ", " "},
    };
    for (const auto& c : cases) {
        adapter.importBytes(c.in);
        EXPECT_EQ(edit.toPlainText(), QString::fromStdString(c.shown)) << c.in;
        EXPECT_EQ(adapter.exportBytes(), c.out) << c.in;
        EXPECT_FALSE(adapter.isEmpty());
    }
    edit.clear();
    EXPECT_TRUE(adapter.isEmpty());
    typeText(&edit, "\n"); // a single line break is a note
    EXPECT_FALSE(adapter.isEmpty());
    EXPECT_EQ(adapter.exportBytes(), "\r\n");
}

} // namespace
} // namespace pellory::test
