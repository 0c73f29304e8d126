#pragma once
// The month calendar of the day view, drawn by itself: a title bar with the month arrows and the
// month and year (a click on the month opens a list of months, on the year an editor), a row of
// single-letter day names and six weeks whose seven columns share the panel's width. No today
// marker, no week numbers; days of the neighbouring months in grey. It builds no child widget
// until the month list or the year editor is first wanted, so the window's first frame does not
// wait for them.

#include "model/datetime.h"

#include <QDate>
#include <QIcon>
#include <QWidget>

class QMenu;
class QSpinBox;

namespace pellory::ui {

// The Julian day of 1970-01-01, where std::chrono's days begin.
inline constexpr qint64 kJulianDayOfUnixEpoch = 2440588;

inline QDate toQDate(Day d) {
    return QDate::fromJulianDay(d.time_since_epoch().count() + kJulianDayOfUnixEpoch);
}
inline Day fromQDate(QDate d) {
    return Day{std::chrono::days{d.toJulianDay() - kJulianDayOfUnixEpoch}};
}

// A month arrow of the calendar's title bar: a triangle 5 wide and 9 high in the title's silver,
// centred on 16 x 16, pointing left or right.
QIcon monthArrowIcon(bool left);

class DayCalendar : public QWidget {
    Q_OBJECT

public:
    // The parts of the title bar a click acts on.
    enum class Zone { PreviousMonth, NextMonth, Month, Year };
    static constexpr int kWeeks = 6;
    static constexpr int kDays = 7;

    // `date` is the first date (day zero when invalid). The month is drawn on the palette's
    // window colour.
    explicit DayCalendar(QDate date, QWidget* parent = nullptr);
    ~DayCalendar() override;

    // The calendar's date as a whole day.
    Day date() const { return fromQDate(selected_); }
    // Sets the date and brings its month into view; runs no click handler.
    void setDate(Day d);

    QDate selectedDate() const { return selected_; }
    // Selects the date and shows its month; an invalid date changes nothing.
    void setSelectedDate(QDate date);
    int yearShown() const { return year_; }
    int monthShown() const { return month_; }
    // Shows a month without changing the date.
    void setCurrentPage(int year, int month);

    // Where things are drawn, in the calendar's coordinates: a cell of the grid (week 0 to 5,
    // column 0 to 6), the cell of a date (empty when the page does not show it), a part of the
    // title bar.
    QRect cellRect(int week, int column) const;
    QDate dateInCell(int week, int column) const;
    QRect dayRect(QDate date) const;
    QRect zoneRect(Zone zone) const;

    // Whether the focus mark shows: the calendar has the focus and it came by the keyboard.
    bool focusMarkShown() const { return hasFocus() && keyboardFocus_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The left button went down inside the calendar and came up there again: on a day, a
    // month arrow or the title. Queued, so it runs after the calendar has handled the click.
    void calendarClicked();
    // A left press that came up outside the calendar: no click. The day view puts the selection
    // back on the day it shows, so the two never part ways.
    void pressAbandoned();
    // Enter or Return on the calendar.
    void activated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void describeDate();
    QDate firstShownDate() const;
    QDate dateAt(QPoint at) const;
    // The title's month and year texts and where they stand.
    QString monthText() const;
    QString yearText() const;
    QFont titleFont() const;
    void emitClickedLater();
    void openMonthList();
    void openYearEditor();
    void selectFromPointer(QPoint at);

    QIcon previousIcon_;
    QIcon nextIcon_;
    QDate selected_;
    int year_;
    int month_;
    // A left press inside the calendar that its release has not yet ended.
    bool pressed_ = false;
    // The title zone the left press went down on, if any.
    int pressedZone_ = -1;
    bool selectingDays_ = false;
    // The day the pointer last selected during the press.
    QDate pointerDate_;
    int wheelDelta_ = 0;
    QMenu* monthList_ = nullptr;
    QSpinBox* yearEditor_ = nullptr;
    bool keyboardFocus_ = false;
};

} // namespace pellory::ui
