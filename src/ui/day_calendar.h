#pragma once
// The month calendar of the day view: no today marker, single-letter day names, seven columns
// that share the panel's width, and the window's flat colours.

#include "model/datetime.h"

#include <QCalendarWidget>
#include <QDate>
#include <QIcon>
#include <QProxyStyle>

namespace pellory::ui {

// TDateTime day 0 is 1899-12-30.
inline constexpr qint64 kJulianDayOfDayZero = 2415019;

inline QDate toQDate(TDateTime t) {
    return QDate::fromJulianDay(static_cast<qint64>(datePart(t)) + kJulianDayOfDayZero);
}
inline TDateTime fromQDate(QDate d) {
    return static_cast<TDateTime>(d.toJulianDay() - kJulianDayOfDayZero);
}

// A month arrow of the calendar's title bar: a triangle 5 wide and 9 high in the title's silver,
// centred on 16 x 16, pointing left or right.
QIcon monthArrowIcon(bool left);

// Gives calendars their month arrows while they are built, where the toolkit's own would be
// looked up in the icon theme and decoded through the image plugins, a cost the first frame
// pays for nothing: the calendar replaces them anyway. The entry point sets it as the
// application's style, over the style the application would have had.
class MonthArrowStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override;
};

class DayCalendar : public QCalendarWidget {
    Q_OBJECT

public:
    // `face` is the window's background, on which the month is drawn.
    DayCalendar(const QColor& face, QWidget* parent = nullptr);

    // The calendar's date as a whole day.
    TDateTime date() const { return fromQDate(selectedDate()); }
    // Sets the date and brings its month into view; runs no click handler.
    void setDate(TDateTime t);

signals:
    // The left button went down inside the calendar and came up there again: on a day, a
    // month arrow or the title. Queued, so it runs after the calendar has handled the click.
    void calendarClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchClicks();
    bool pressed_ = false;
};

} // namespace pellory::ui
