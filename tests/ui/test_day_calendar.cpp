// The month calendar on its own: which days a page shows, its colours, the keys, the wheel, a
// click on a day of the next month, and the title's month list and year editor.

#include "frame_support.h"
#include "window_support.h"

#include "ui/look/theme.h"
#include "ui/widgets/day_calendar.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QSpinBox>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using ui::DayCalendar;
using ui::testing::keyClick;
using ui::testing::mouseClick;
using ui::testing::processEvents;

const QColor kFace(240, 240, 240);
const QLocale kMondayFirst(QLocale::English, QLocale::UnitedKingdom);
const QLocale kSundayFirst(QLocale::English, QLocale::UnitedStates);

// A calendar the size the window gives it, on `date`.
struct Fixture {
    explicit Fixture(QDate date, const QLocale& locale = kMondayFirst) : calendar(date) {
        // The window's background, on which the month is drawn.
        QPalette palette = calendar.palette();
        palette.setColor(QPalette::Window, kFace);
        calendar.setPalette(palette);
        calendar.setLocale(locale);
        // The font the calendar has from the window.
        calendar.setFont(ui::tahoma(13));
        calendar.resize(193, calendar.sizeHint().height());
        QObject::connect(&calendar, &DayCalendar::calendarClicked, [this] { ++clicks; });
        QObject::connect(&calendar, &DayCalendar::activated, [this] { ++activations; });
        calendar.show();
    }
    DayCalendar calendar;
    int clicks = 0;
    int activations = 0;
};

TEST(DayCalendarPage, SixWeeksFromTheWeekOfTheFirstOrTheWeekBefore) {
    // The 1st in the first column would leave no day of the month before: a week earlier then.
    struct Case {
        QLocale locale;
        QDate month;
        QDate firstShown;
    } const cases[] = {
        {kMondayFirst, QDate(2026, 12, 1), QDate(2026, 11, 30)}, // Tuesday the 1st
        {kSundayFirst, QDate(2026, 12, 1), QDate(2026, 11, 29)},
        {kMondayFirst, QDate(2026, 6, 1), QDate(2026, 5, 25)}, // Monday the 1st
        {kSundayFirst, QDate(2026, 6, 1), QDate(2026, 5, 31)},
        {kSundayFirst, QDate(2026, 2, 1), QDate(2026, 1, 25)}, // Sunday the 1st
        {kMondayFirst, QDate(2026, 2, 1), QDate(2026, 1, 26)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month.toString(Qt::ISODate).toStdString() + " " +
                     c.locale.name().toStdString());
        Fixture f(c.month, c.locale);
        EXPECT_EQ(f.calendar.dateInCell(0, 0), c.firstShown);
        EXPECT_EQ(f.calendar.dateInCell(DayCalendar::kWeeks - 1, DayCalendar::kDays - 1),
                  c.firstShown.addDays(DayCalendar::kWeeks * DayCalendar::kDays - 1));
        EXPECT_EQ(f.calendar.dayRect(c.firstShown), f.calendar.cellRect(0, 0));
        EXPECT_TRUE(f.calendar.dayRect(c.firstShown.addDays(-1)).isEmpty());
        EXPECT_TRUE(f.calendar.dayRect(c.firstShown.addDays(42)).isEmpty());
    }
}

// The darkest and the brightest pixel inside `r`.
std::pair<QColor, QColor> extremes(const QImage& image, const QRect& r) {
    QColor darkest = Qt::white;
    QColor brightest = Qt::black;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < darkest.lightness())
                darkest = c;
            if (c.lightness() > brightest.lightness())
                brightest = c;
        }
    return {darkest, brightest};
}

TEST(DayCalendarLook, TitleGreyWithSilverTextOtherMonthsGreyAndTheDateHighlighted) {
    Fixture f(QDate(2026, 12, 13));
    const QImage image = f.calendar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Compared as 8-bit colours: the palette's may carry finer channels than a pixel.
    const QRgb workspace = f.calendar.palette().color(QPalette::Dark).rgb();
    EXPECT_EQ(image.pixel(1, 1), workspace);
    EXPECT_EQ(image.pixel(f.calendar.width() - 2, 21), workspace);
    // The title's text is silver at its strongest.
    EXPECT_EQ(extremes(image, f.calendar.zoneRect(DayCalendar::Zone::Year)).second,
              QColor(192, 192, 192));
    // 30 November and 2 January: the neighbouring months' grey, 160 at its strongest.
    for (const QDate other : {QDate(2026, 11, 30), QDate(2027, 1, 2)}) {
        SCOPED_TRACE(other.toString(Qt::ISODate).toStdString());
        const auto [darkest, brightest] = extremes(image, f.calendar.dayRect(other));
        EXPECT_EQ(darkest, ui::qcolor(ui::kMidGrey));
        EXPECT_EQ(brightest, kFace);
    }
    // The 12th in the window's text colour, the 13th on the highlight.
    EXPECT_EQ(extremes(image, f.calendar.dayRect(QDate(2026, 12, 12))).first.rgb(),
              f.calendar.palette().color(QPalette::WindowText).rgb());
    const QRect selected = f.calendar.dayRect(QDate(2026, 12, 13));
    const QRgb highlight = f.calendar.palette().color(QPalette::Highlight).rgb();
    EXPECT_EQ(image.pixel(selected.topLeft()), highlight);
    EXPECT_EQ(image.pixel(selected.bottomRight()), highlight);
}

TEST(DayCalendarKeys, MoveTheDateAndThePageFollowsWithoutAClick) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QDate to;
    } const cases[] = {
        {Qt::Key_Left, Qt::NoModifier, QDate(2026, 12, 30)},
        {Qt::Key_Right, Qt::NoModifier, QDate(2027, 1, 1)},
        {Qt::Key_Up, Qt::NoModifier, QDate(2026, 12, 24)},
        {Qt::Key_Down, Qt::KeypadModifier, QDate(2027, 1, 7)},
        {Qt::Key_PageUp, Qt::NoModifier, QDate(2026, 11, 30)},
        {Qt::Key_PageDown, Qt::NoModifier, QDate(2027, 1, 31)},
        {Qt::Key_Home, Qt::NoModifier, QDate(2026, 12, 1)},
        {Qt::Key_End, Qt::NoModifier, QDate(2026, 12, 31)},
        // Control combinations are the window's shortcuts, not the calendar's.
        {Qt::Key_Left, Qt::ControlModifier, QDate(2026, 12, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Fixture f(QDate(2026, 12, 31));
        keyClick(&f.calendar, c.key, c.modifiers);
        EXPECT_EQ(f.calendar.selectedDate(), c.to);
        EXPECT_EQ(f.calendar.monthShown(), c.to.month());
        EXPECT_EQ(f.calendar.yearShown(), c.to.year());
        // A screen reader hears the month shown and the date held.
        EXPECT_EQ(f.calendar.accessibleDescription(),
                  kMondayFirst.standaloneMonthName(c.to.month()) + QLatin1Char(' ') +
                      QString::number(c.to.year()) + QStringLiteral(", ") +
                      kMondayFirst.toString(c.to, QLocale::LongFormat) +
                      QStringLiteral(" selected"));
        processEvents();
        EXPECT_EQ(f.clicks, 0);
    }
    // Enter asks for the day change with the date held.
    Fixture f(QDate(2026, 12, 31));
    keyClick(&f.calendar, Qt::Key_Return);
    EXPECT_EQ(f.activations, 1);
    EXPECT_EQ(f.calendar.selectedDate(), QDate(2026, 12, 31));
}

TEST(DayCalendarMouse, ADayOfTheNextMonthTurnsThePageAndTheWheelTurnsPages) {
    Fixture f(QDate(2026, 12, 13));
    mouseClick(&f.calendar, f.calendar.dayRect(QDate(2027, 1, 2)).center());
    processEvents();
    EXPECT_EQ(f.calendar.selectedDate(), QDate(2027, 1, 2));
    EXPECT_EQ(f.calendar.monthShown(), 1);
    EXPECT_EQ(f.clicks, 1);

    // A notch back shows the month before, two forward two months on; half notches add up.
    const auto wheel = [&](int delta) {
        const QPointF at(50, 50);
        QWheelEvent e(at, f.calendar.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&f.calendar, &e);
    };
    wheel(120);
    EXPECT_EQ(f.calendar.monthShown(), 12);
    wheel(-240);
    EXPECT_EQ(f.calendar.monthShown(), 2);
    wheel(60);
    EXPECT_EQ(f.calendar.monthShown(), 2);
    wheel(60);
    EXPECT_EQ(f.calendar.monthShown(), 1);
    EXPECT_EQ(f.calendar.selectedDate(), QDate(2027, 1, 2));
    processEvents();
    EXPECT_EQ(f.clicks, 1);
}

TEST(DayCalendarTitle, TheMonthListAndTheYearEditorTurnThePageAndEndTheClick) {
    Fixture f(QDate(2026, 12, 13));
    mouseClick(&f.calendar, f.calendar.zoneRect(DayCalendar::Zone::Month).center());
    auto* months = f.calendar.findChild<QMenu*>(QStringLiteral("monthList"));
    ASSERT_NE(months, nullptr);
    ASSERT_TRUE(waitFor([&] { return months->isVisible(); }));
    ASSERT_EQ(months->actions().size(), 12);
    EXPECT_EQ(months->activeAction(), months->actions()[11]);
    months->actions()[2]->trigger();
    months->hide();
    processEvents();
    EXPECT_EQ(f.calendar.monthShown(), 3);
    EXPECT_EQ(f.calendar.yearShown(), 2026);
    EXPECT_EQ(f.calendar.selectedDate(), QDate(2026, 12, 13));
    EXPECT_EQ(f.clicks, 1);

    mouseClick(&f.calendar, f.calendar.zoneRect(DayCalendar::Zone::Year).center());
    processEvents();
    EXPECT_EQ(f.clicks, 2);
    auto* year = f.calendar.findChild<QSpinBox*>(QStringLiteral("yearEditor"));
    ASSERT_NE(year, nullptr);
    ASSERT_TRUE(year->isVisible());
    EXPECT_EQ(year->value(), 2026);
    year->setValue(2030);
    emit year->editingFinished();
    EXPECT_FALSE(year->isVisible());
    EXPECT_EQ(f.calendar.yearShown(), 2030);
    EXPECT_EQ(f.calendar.monthShown(), 3);
    EXPECT_EQ(f.calendar.selectedDate(), QDate(2026, 12, 13));

    // Escape leaves the editor and the year as they were.
    mouseClick(&f.calendar, f.calendar.zoneRect(DayCalendar::Zone::Year).center());
    ASSERT_TRUE(year->isVisible());
    year->setValue(1999);
    keyClick(year, Qt::Key_Escape);
    EXPECT_FALSE(year->isVisible());
    emit year->editingFinished();
    EXPECT_EQ(f.calendar.yearShown(), 2030);
}

} // namespace
} // namespace pellory::test
