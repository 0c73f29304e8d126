#include "ui/day_calendar.h"

#include "ui/theme.h"

#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>

#include <cstdlib>

namespace pellory::ui {

namespace {
const QColor kTitleText(192, 192, 192);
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
    pal.setColor(QPalette::Disabled, QPalette::Text, qcolor(kMidGrey));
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

    // The header's minimum section is the font's widest glyph plus margins, which made seven
    // columns wider than the panel: the edge column was cut and selecting it scrolled the whole
    // month sideways. With no minimum the columns share the width and the table never scrolls.
    if (auto* view = findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
        view->horizontalHeader()->setMinimumSectionSize(0);
        view->verticalHeader()->setMinimumSectionSize(0);
    }
    watchClicks();
}

void DayCalendar::watchClicks() {
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    installEventFilter(this);
    // The title's month menu takes the release of a click on the title.
    if (auto* month = findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"))) {
        if (QMenu* menu = month->menu()) {
            connect(menu, &QMenu::aboutToHide, this, [this] {
                if (!pressed_)
                    return;
                pressed_ = false;
                QMetaObject::invokeMethod(this, &DayCalendar::calendarClicked,
                                          Qt::QueuedConnection);
            });
        }
    }
}

bool DayCalendar::eventFilter(QObject* watched, QEvent* event) {
    // A press or release a child ignores reaches its parents too; the flag counts it once.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            pressed_ = true;
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !pressed_)
            break;
        pressed_ = false;
        const QPoint at = mapFromGlobal(mouse->globalPosition().toPoint());
        if (rect().contains(at))
            QMetaObject::invokeMethod(this, &DayCalendar::calendarClicked, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    return QCalendarWidget::eventFilter(watched, event);
}

void DayCalendar::setDate(TDateTime t) {
    const QDate d = toQDate(t);
    setSelectedDate(d);
    setCurrentPage(d.year(), d.month());
}

} // namespace pellory::ui
