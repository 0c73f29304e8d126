#include "ui/day_calendar.h"

#include <QImage>
#include <QPixmap>
#include <QTextCharFormat>
#include <QToolButton>

#include <cstdlib>

namespace pellory::ui {

namespace {
const QColor kTitleText(192, 192, 192);
const QColor kOtherMonthDays(160, 160, 160);
} // namespace

QIcon monthArrowIcon(bool left) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Rows 3 to 11, 1 to 5 to 1 pixels wide; the flat side is column 10 (left) or 6 (right).
    for (int row = 0; row < 9; ++row)
        for (int k = 0; k < 5 - std::abs(row - 4); ++k)
            image.setPixelColor(left ? 10 - k : 6 + k, 3 + row, kTitleText);
    return QIcon(QPixmap::fromImage(image));
}

QIcon MonthArrowStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                    const QWidget* widget) const {
    if ((icon == SP_ArrowLeft || icon == SP_ArrowRight) &&
        qobject_cast<const QCalendarWidget*>(widget))
        return monthArrowIcon(icon == SP_ArrowLeft);
    return QProxyStyle::standardIcon(icon, option, widget);
}

DayCalendar::DayCalendar(const QColor& face, QWidget* parent) : QCalendarWidget(parent) {
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    setGridVisible(false);

    QPalette pal = palette();
    pal.setColor(QPalette::Base, face);
    pal.setColor(QPalette::AlternateBase, face);
    // Days of the neighbouring months are drawn with the disabled text colour.
    pal.setColor(QPalette::Disabled, QPalette::Text, kOtherMonthDays);
    setPalette(pal);

    // Weekends look like every other day.
    QTextCharFormat plain;
    plain.setForeground(palette().brush(QPalette::Text));
    setWeekdayTextFormat(Qt::Saturday, plain);
    setWeekdayTextFormat(Qt::Sunday, plain);

    // The title bar paints with the highlight roles; give it the workspace grey and silver text.
    if (auto* bar = findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette barPal = bar->palette();
        const QColor workspace = barPal.color(QPalette::Dark);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            barPal.setColor(group, QPalette::Highlight, workspace);
            barPal.setColor(group, QPalette::HighlightedText, kTitleText);
            barPal.setColor(group, QPalette::ButtonText, kTitleText);
        }
        bar->setPalette(barPal);
    }
    // The same arrows whatever the application's style.
    const bool rightToLeft = isRightToLeft();
    if (auto* previous = findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setIcon(monthArrowIcon(!rightToLeft));
    if (auto* next = findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(monthArrowIcon(rightToLeft));
}

void DayCalendar::setDate(TDateTime t) {
    const QDate d = toQDate(t);
    setSelectedDate(d);
    setCurrentPage(d.year(), d.month());
}

} // namespace pellory::ui
