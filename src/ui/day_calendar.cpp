#include "ui/day_calendar.h"

#include <QTextCharFormat>

namespace pellory::ui {

namespace {
const QColor kTitleText(192, 192, 192);
const QColor kOtherMonthDays(160, 160, 160);
} // namespace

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
}

void DayCalendar::setDate(TDateTime t) {
    const QDate d = toQDate(t);
    setSelectedDate(d);
    setCurrentPage(d.year(), d.month());
}

} // namespace pellory::ui
