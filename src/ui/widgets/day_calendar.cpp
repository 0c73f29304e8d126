#include "ui/widgets/day_calendar.h"

#include "ui/look/device_pixels.h"
#include "ui/look/focus_mark.h"
#include "ui/look/glyphs.h"
#include "ui/look/theme.h"

#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QStyle>
#include <QWheelEvent>

namespace pellory::ui {

namespace {
const QColor kTitleText(192, 192, 192);
// The layout the window was drawn with: a title bar, then a row of day names and six weeks.
constexpr int kTitleHeight = 23;
constexpr int kRowHeight = 13;
constexpr int kArrowWidth = 24;
constexpr int kColumnWidth = 27;
// Between the month and the year of the title.
constexpr int kTitleGap = 10;
// The month's list marker: a small triangle after the month's name.
constexpr int kMarkerWidth = 7;
constexpr int kWheelStep = 120;

int gridTop() {
    return kTitleHeight + kRowHeight;
}
} // namespace

QIcon monthArrowIcon(bool left) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Rows 3 to 11, 1 to 5 to 1 pixels wide; the flat side is column 10 (left) or 6 (right).
    QPainter p(&image);
    fillTriangle(p, {6, 3}, 9, left ? Pointing::left : Pointing::right, kTitleText);
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

DayCalendar::DayCalendar(QDate date, QWidget* parent)
    : QWidget(parent), previousIcon_(monthArrowIcon(true)), nextIcon_(monthArrowIcon(false)),
      selected_(date.isValid() ? date : toQDate(kDayZero)), year_(selected_.year()),
      month_(selected_.month()) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Calendar"));
    describeDate();
}

void DayCalendar::describeDate() {
    // What a screen reader says of the calendar: the month it shows and the date it holds.
    const QString text = locale().standaloneMonthName(month_, QLocale::LongFormat) +
                         QLatin1Char(' ') + QString::number(year_) + QStringLiteral(", ") +
                         locale().toString(selected_, QLocale::LongFormat) +
                         QStringLiteral(" selected");
    if (text != accessibleDescription())
        setAccessibleDescription(text);
}

DayCalendar::~DayCalendar() = default;

void DayCalendar::setDate(Day d) {
    setSelectedDate(toQDate(d));
}

void DayCalendar::setSelectedDate(QDate date) {
    if (!date.isValid())
        return;
    selected_ = date;
    year_ = date.year();
    month_ = date.month();
    describeDate();
    update();
}

void DayCalendar::setCurrentPage(int year, int month) {
    if (!QDate(year, month, 1).isValid())
        return;
    year_ = year;
    month_ = month;
    describeDate();
    update();
}

QDate DayCalendar::firstShownDate() const {
    const QDate first(year_, month_, 1);
    const int firstDay = locale().firstDayOfWeek();
    int column = (first.dayOfWeek() - firstDay + kDays) % kDays;
    // Like the toolkit's calendars: at least one day of the month before is always shown.
    if (column < 1)
        column += kDays;
    return first.addDays(-column);
}

QRect DayCalendar::cellRect(int week, int column) const {
    // The columns share the width, so no column is cut and none moves when another is selected.
    const int left = column * width() / kDays;
    const int right = (column + 1) * width() / kDays;
    return QRect(left, gridTop() + week * kRowHeight, right - left, kRowHeight);
}

QDate DayCalendar::dateInCell(int week, int column) const {
    return firstShownDate().addDays(week * kDays + column);
}

QRect DayCalendar::dayRect(QDate date) const {
    const qint64 offset = firstShownDate().daysTo(date);
    if (offset < 0 || offset >= kWeeks * kDays)
        return {};
    return cellRect(static_cast<int>(offset / kDays), static_cast<int>(offset % kDays));
}

QDate DayCalendar::dateAt(QPoint at) const {
    if (at.y() < gridTop() || at.y() >= gridTop() + kWeeks * kRowHeight || at.x() < 0 ||
        at.x() >= width())
        return {};
    const int week = (at.y() - gridTop()) / kRowHeight;
    for (int column = 0; column < kDays; ++column)
        if (cellRect(week, column).contains(at))
            return dateInCell(week, column);
    return {};
}

QString DayCalendar::monthText() const {
    return locale().standaloneMonthName(month_, QLocale::LongFormat);
}

QString DayCalendar::yearText() const {
    return QString::number(year_);
}

QFont DayCalendar::titleFont() const {
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

QRect DayCalendar::zoneRect(Zone zone) const {
    switch (zone) {
    case Zone::PreviousMonth:
        return QRect(0, 0, kArrowWidth, kTitleHeight);
    case Zone::NextMonth:
        return QRect(width() - kArrowWidth, 0, kArrowWidth, kTitleHeight);
    case Zone::Month:
    case Zone::Year:
        break;
    }
    const QFontMetrics fm(titleFont());
    const int monthWidth = fm.horizontalAdvance(monthText()) + kMarkerWidth;
    const int yearWidth = fm.horizontalAdvance(yearText());
    const int left = (width() - (monthWidth + kTitleGap + yearWidth)) / 2;
    if (zone == Zone::Month)
        return QRect(left - 2, 0, monthWidth + 4, kTitleHeight);
    return QRect(left + monthWidth + kTitleGap - 2, 0, yearWidth + 4, kTitleHeight);
}

QSize DayCalendar::sizeHint() const {
    return QSize(kDays * kColumnWidth, kTitleHeight + (kWeeks + 1) * kRowHeight);
}

void DayCalendar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The month stands on the window's background in the window's text colour: both from the
    // palette in use, so that a dark one reads as well as a light one.
    const QColor face = palette().color(QPalette::Window);
    p.fillRect(rect(), face);

    // The title bar in the workspace grey with silver text.
    p.fillRect(0, 0, width(), kTitleHeight, palette().color(QPalette::Dark));
    const auto drawArrow = [&](const QIcon& icon, Zone zone) {
        const QRect zoneAt = zoneRect(zone);
        // Pixel art: on whole device pixels at any scale, like the tool buttons' glyphs.
        paintPixelArt(p, QRect(zoneAt.center() - QPoint(7, 7), QSize(16, 16)),
                      icon.pixmap(QSize(16, 16), 1.0).toImage());
    };
    drawArrow(previousIcon_, Zone::PreviousMonth);
    drawArrow(nextIcon_, Zone::NextMonth);
    p.setFont(titleFont());
    p.setPen(kTitleText);
    const QRect month = zoneRect(Zone::Month).adjusted(2, 0, -2 - kMarkerWidth, 0);
    p.drawText(month, Qt::AlignLeft | Qt::AlignVCenter, monthText());
    const QRect year = zoneRect(Zone::Year).adjusted(2, 0, -2, 0);
    p.drawText(year, Qt::AlignLeft | Qt::AlignVCenter, yearText());
    // The marker that says the month opens a list: 5 wide, 3 high, at the text's foot.
    const int markerX = month.right() + 2;
    const int markerY = month.center().y() + QFontMetrics(titleFont()).ascent() / 2;
    fillTriangle(p, {markerX, markerY}, 5, Pointing::down, kTitleText);

    // Single-letter day names, in the locale's order.
    p.setFont(font());
    const QColor text = palette().color(QPalette::WindowText);
    p.setPen(text);
    const int firstDay = locale().firstDayOfWeek();
    for (int column = 0; column < kDays; ++column) {
        const int day = (firstDay - 1 + column) % kDays + 1;
        const QString name = locale().standaloneDayName(day, QLocale::NarrowFormat);
        QRect cell = cellRect(0, column);
        cell.translate(0, -kRowHeight);
        p.drawText(cell, Qt::AlignCenter, name.left(1));
    }

    // Six weeks; the days of the neighbouring months in grey, the date highlighted.
    const QColor otherMonth = qcolor(kMidGrey);
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor highlightedText = palette().color(QPalette::HighlightedText);
    QDate day = firstShownDate();
    for (int week = 0; week < kWeeks; ++week) {
        for (int column = 0; column < kDays; ++column, day = day.addDays(1)) {
            const QRect cell = cellRect(week, column);
            if (day == selected_) {
                p.fillRect(cell, highlight);
                p.setPen(highlightedText);
            } else {
                p.setPen(day.month() == month_ ? text : otherMonth);
            }
            p.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
        }
    }
    if (focusMarkShown()) {
        // A frame in the text colour around the selected day: it stands against the month's
        // background as the day numbers do.
        const QRect cell = dayRect(selected_);
        if (!cell.isEmpty())
            drawFocusMark(p, cell, text);
    }
}

void DayCalendar::emitClickedLater() {
    QMetaObject::invokeMethod(this, &DayCalendar::calendarClicked, Qt::QueuedConnection);
}

void DayCalendar::selectFromPointer(QPoint at) {
    const QDate date = dateAt(at);
    if (date.isValid())
        pointerDate_ = date;
    if (date.isValid() && date != selected_)
        setSelectedDate(date);
}

void DayCalendar::mousePressEvent(QMouseEvent* event) {
    // Other buttons do nothing here, and do not move the window either.
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    pressedZone_ = -1;
    pointerDate_ = {};
    const QPoint at = event->position().toPoint();
    for (Zone zone : {Zone::PreviousMonth, Zone::NextMonth, Zone::Month, Zone::Year})
        if (zoneRect(zone).contains(at))
            pressedZone_ = static_cast<int>(zone);
    if (pressedZone_ == static_cast<int>(Zone::Month)) {
        // The list takes the release; its closing ends the click.
        openMonthList();
        return;
    }
    selectingDays_ = pressedZone_ < 0 && dateAt(at).isValid();
    if (selectingDays_)
        selectFromPointer(at);
}

void DayCalendar::mouseMoveEvent(QMouseEvent* event) {
    if (selectingDays_ && (event->buttons() & Qt::LeftButton))
        selectFromPointer(event->position().toPoint());
}

void DayCalendar::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double click is a click like the first.
    mousePressEvent(event);
}

void DayCalendar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    selectingDays_ = false;
    const QPoint at = event->position().toPoint();
    const int zone = pressedZone_;
    pressedZone_ = -1;
    if (!rect().contains(at)) {
        pointerDate_ = {};
        emit pressAbandoned();
        return;
    }
    // The day the pointer chose wins over keys pressed while the button was held. Not the day
    // under the release: a day of the next month has turned the page under the pointer.
    if (pointerDate_.isValid() && pointerDate_ != selected_)
        setSelectedDate(pointerDate_);
    pointerDate_ = {};
    if (zone >= 0 && zoneRect(static_cast<Zone>(zone)).contains(at)) {
        switch (static_cast<Zone>(zone)) {
        case Zone::PreviousMonth:
        case Zone::NextMonth: {
            const QDate page =
                QDate(year_, month_, 1).addMonths(zone == int(Zone::NextMonth) ? 1 : -1);
            setCurrentPage(page.year(), page.month());
            break;
        }
        case Zone::Year:
            openYearEditor();
            break;
        case Zone::Month:
            break;
        }
    }
    emitClickedLater();
}

void DayCalendar::openMonthList() {
    if (!monthList_) {
        monthList_ = new QMenu(this);
        monthList_->setObjectName(QStringLiteral("monthList"));
        for (int month = 1; month <= 12; ++month) {
            QAction* action =
                monthList_->addAction(locale().standaloneMonthName(month, QLocale::LongFormat));
            connect(action, &QAction::triggered, this,
                    [this, month] { setCurrentPage(year_, month); });
        }
        connect(monthList_, &QMenu::aboutToHide, this, [this] {
            if (!pressed_)
                return;
            pressed_ = false;
            emitClickedLater();
        });
    }
    const QList<QAction*> months = monthList_->actions();
    monthList_->setActiveAction(months.value(month_ - 1));
    monthList_->popup(mapToGlobal(zoneRect(Zone::Month).bottomLeft()));
}

void DayCalendar::openYearEditor() {
    if (!yearEditor_) {
        yearEditor_ = new QSpinBox(this);
        yearEditor_->setObjectName(QStringLiteral("yearEditor"));
        yearEditor_->setRange(1, 9999);
        yearEditor_->setButtonSymbols(QAbstractSpinBox::NoButtons);
        yearEditor_->setFont(titleFont());
        yearEditor_->installEventFilter(this);
        connect(yearEditor_, &QSpinBox::editingFinished, this, [this] {
            if (!yearEditor_->isVisible())
                return;
            yearEditor_->hide();
            setCurrentPage(yearEditor_->value(), month_);
            setFocus(Qt::OtherFocusReason);
        });
    }
    yearEditor_->setValue(year_);
    const QRect year = zoneRect(Zone::Year);
    yearEditor_->setGeometry(year.x() - 4, 1, year.width() + 8, kTitleHeight - 2);
    yearEditor_->show();
    yearEditor_->setFocus(Qt::OtherFocusReason);
    yearEditor_->selectAll();
}

bool DayCalendar::eventFilter(QObject* watched, QEvent* event) {
    // Escape leaves the year editor with the year it had.
    if (watched == yearEditor_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        yearEditor_->setValue(year_);
        yearEditor_->hide();
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DayCalendar::keyPressEvent(QKeyEvent* event) {
    if (!keyboardFocus_) {
        keyboardFocus_ = true;
        update();
    }
    // Control combinations belong to the window's shortcuts.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    QDate to;
    switch (event->key()) {
    case Qt::Key_Left:
        to = selected_.addDays(-1);
        break;
    case Qt::Key_Right:
        to = selected_.addDays(1);
        break;
    case Qt::Key_Up:
        to = selected_.addDays(-kDays);
        break;
    case Qt::Key_Down:
        to = selected_.addDays(kDays);
        break;
    case Qt::Key_PageUp:
        to = selected_.addMonths(-1);
        break;
    case Qt::Key_PageDown:
        to = selected_.addMonths(1);
        break;
    case Qt::Key_Home:
        to = QDate(selected_.year(), selected_.month(), 1);
        break;
    case Qt::Key_End:
        to = QDate(selected_.year(), selected_.month(), selected_.daysInMonth());
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit activated();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    setSelectedDate(to);
}

void DayCalendar::wheelEvent(QWheelEvent* event) {
    // One notch turns one page; a fine-grained wheel adds up to a notch.
    wheelDelta_ += event->angleDelta().y();
    const int steps = wheelDelta_ / kWheelStep;
    wheelDelta_ -= steps * kWheelStep;
    if (steps != 0) {
        const QDate page = QDate(year_, month_, 1).addMonths(-steps);
        setCurrentPage(page.year(), page.month());
    }
    event->accept();
}

void DayCalendar::focusInEvent(QFocusEvent* event) {
    // A click shows the day it chose, Tab or a key shows where the focus is.
    keyboardFocus_ = keyboardFocusAfter(*event, keyboardFocus_);
    update();
    QWidget::focusInEvent(event);
}

void DayCalendar::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

} // namespace pellory::ui
