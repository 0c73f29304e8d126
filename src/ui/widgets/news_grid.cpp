/*
 * Keeps four texts per row and paints the visible rows through the owner's callback, scrolling in
 * whole rows. topRow_ is the scroll position and the vertical scroll bar mirrors it;
 * syncingScrollBar_ is set while the grid moves the bar itself, so scrollContentsBy follows only
 * the user's moves. Wheel turns over the grid or its bar go through handleWheel, one row per full
 * notch.
 */
#include "ui/widgets/news_grid.h"

#include "ui/look/device_pixels.h"
#include "ui/look/focus_mark.h"
#include "ui/look/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace pellory::ui {

namespace {
// One notch of a common wheel in angleDelta units; finer deltas add up in wheelRemainder_ until
// they make one.
constexpr int kWheelNotch = 120;
} // namespace

// rows_ starts with one empty row, the fewest the grid ever holds, as setRowCount and clear keep
// it.
NewsGrid::NewsGrid(QWidget* parent) : QAbstractScrollArea(parent), rows_(1) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    keepFrameCrisp(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);
    // The scroll bar would scroll by several rows per notch; the grid's own rule applies there too.
    verticalScrollBar()->installEventFilter(this);
    updateScrollBar();
}

void NewsGrid::setRowCount(int count) {
    // For example, 0 or -5 becomes 1; resize keeps the existing rows' text and appends empty rows.
    count = std::max(count, 1);
    if (count == rowCount())
        return;
    rows_.resize(static_cast<std::size_t>(count));
    updateScrollBar();
    viewport()->update();
}

void NewsGrid::clear() {
    rows_.assign(1, {});
    updateScrollBar();
    viewport()->update();
}

const QString& NewsGrid::cell(int col, int row) const {
    return rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col));
}

void NewsGrid::setCell(int col, int row, const QString& text) {
    QString& c = rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col));
    if (c == text)
        return;
    c = text;
    // The upper bound takes in the partly shown row: with 4 whole rows and topRow_ 10, rows 10 to
    // 14 repaint.
    if (row >= topRow_ && row <= topRow_ + visibleRowCount())
        viewport()->update(cellRect(col, row));
}

void NewsGrid::setColWidth(int col, int width) {
    int& w = colWidths_.at(static_cast<std::size_t>(col));
    if (w == width)
        return;
    w = width;
    viewport()->update();
}

int NewsGrid::clientHeight() const {
    return viewport()->height();
}

int NewsGrid::visibleRowCount() const {
    // Integer division: a 100-pixel viewport gives 100 / 22 = 4, and the partly shown fifth row is
    // not counted.
    return clientHeight() / kDefaultRowHeight;
}

int NewsGrid::maxTopRow() const {
    // With 30 rows and 4 visible the largest top row is 26, putting row 29 at the bottom.
    return std::max(0, rowCount() - visibleRowCount());
}

void NewsGrid::setTopRow(int row) {
    row = std::clamp(row, 0, maxTopRow());
    if (row == topRow_)
        return;
    topRow_ = row;
    // The flag makes scrollContentsBy ignore the value change this setValue causes.
    syncingScrollBar_ = true;
    verticalScrollBar()->setValue(row);
    syncingScrollBar_ = false;
    viewport()->update();
}

void NewsGrid::wheelDown() {
    if (visibleRowCount() + topRow_ < rowCount())
        setTopRow(topRow_ + 1);
}

void NewsGrid::wheelUp() {
    if (topRow_ > 0)
        setTopRow(topRow_ - 1);
}

QRect NewsGrid::cellRect(int col, int row) const {
    int left = 0;
    for (int c = 0; c < col; ++c)
        left += colWidths_[static_cast<std::size_t>(c)];
    return {left, (row - topRow_) * kDefaultRowHeight, colWidths_[static_cast<std::size_t>(col)],
            kDefaultRowHeight};
}

int NewsGrid::rowAt(int y) const {
    if (y < 0)
        return -1;
    // For example, y = 50 with topRow_ 10 gives row 10 + 50 / 22 = 12.
    const int row = topRow_ + y / kDefaultRowHeight;
    return row < rowCount() ? row : -1;
}

void NewsGrid::updateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    // setRange can clamp the bar's value, which calls scrollContentsBy; the flag keeps that from
    // moving topRow_ before it is clamped below.
    syncingScrollBar_ = true;
    bar->setRange(0, maxTopRow());
    bar->setPageStep(std::max(1, visibleRowCount()));
    syncingScrollBar_ = false;
    if (topRow_ > maxTopRow())
        topRow_ = maxTopRow();
    syncingScrollBar_ = true;
    bar->setValue(topRow_);
    syncingScrollBar_ = false;
}

void NewsGrid::scrollContentsBy(int, int) {
    // The scroll bar moved (dragged, clicked, keys): follow it row by row.
    if (syncingScrollBar_)
        return;
    const int value = verticalScrollBar()->value();
    if (value != topRow_) {
        topRow_ = value;
        viewport()->update();
    }
}

void NewsGrid::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QRect area = event->rect();
    p.fillRect(area, qcolor(kWhite));
    p.setFont(font());
    const int height = viewport()->height();
    // Rows above the dirty area are skipped; the loop ends at the first row starting below the
    // viewport or the area.
    for (int row = topRow_; row < rowCount(); ++row) {
        const int top = (row - topRow_) * kDefaultRowHeight;
        if (top >= height || top > area.bottom())
            break;
        if (top + kDefaultRowHeight <= area.top())
            continue;
        for (int col = 0; col < kColumns; ++col) {
            const QRect r = cellRect(col, row);
            if (!r.intersects(area) || !drawCell_)
                continue;
            p.save();
            p.setClipRect(r);
            drawCell_(p, col, row, r);
            p.restore();
        }
    }
    if (focusMarkShown()) {
        // Inside the border, over the cells: the viewport is all the grid has to draw on.
        drawFocusMark(p, viewport()->rect(), qcolor(kFocusMark));
    }
}

void NewsGrid::focusInEvent(QFocusEvent* event) {
    // The pointer resting on the grid gives it the focus too; only a keyboard user needs to see
    // where the focus went.
    keyboardFocus_ = keyboardFocusAfter(*event, keyboardFocus_);
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void NewsGrid::focusOutEvent(QFocusEvent* event) {
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void NewsGrid::keyPressEvent(QKeyEvent* event) {
    // A key press shows keyboard use even when the focus came by the pointer, so the mark appears
    // from then on.
    if (!keyboardFocus_) {
        keyboardFocus_ = true;
        viewport()->update();
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void NewsGrid::announceRows() {
    // Nothing is sent when no assistive client listens; otherwise a reorder event is followed by a
    // visible-data change.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
    QAccessibleEvent shown(this, QAccessible::VisibleDataChanged);
    QAccessible::updateAccessibility(&shown);
}

void NewsGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new height changes the visible row count, so range, page step and top row follow; growing
    // taller can pull topRow_ back.
    updateScrollBar();
}

void NewsGrid::handleWheel(QWheelEvent* event) {
    // Deltas of 40, 40 and 40 make one notch on the third event, moving one row up with nothing
    // left over; a positive delta scrolls up.
    wheelRemainder_ += event->angleDelta().y();
    while (wheelRemainder_ >= kWheelNotch) {
        wheelRemainder_ -= kWheelNotch;
        wheelUp();
    }
    while (wheelRemainder_ <= -kWheelNotch) {
        wheelRemainder_ += kWheelNotch;
        wheelDown();
    }
    event->accept();
}

void NewsGrid::wheelEvent(QWheelEvent* event) {
    handleWheel(event);
}

bool NewsGrid::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // Nothing in the grid can be selected: the mouse only takes the focus (on hover).
        event->accept();
        return true;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos().y());
        // Outside the rows (-1) or without a callback the text is empty and no tooltip shows.
        const QString text = row >= 0 && rowToolTip_ ? rowToolTip_(row) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Shown for as long as the pointer stays on the row.
            QRect rowRect = cellRect(0, row);
            rowRect.setWidth(viewport()->width());
            // The row's full-width rectangle limits the tooltip to that row, and it stays up to 60
            // seconds.
            QToolTip::showText(help->globalPos(), text, viewport(), rowRect, 60000);
        }
        return true;
    }
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

bool NewsGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == verticalScrollBar() && event->type() == QEvent::Wheel) {
        handleWheel(static_cast<QWheelEvent*>(event));
        // Returning true keeps the scroll bar from scrolling by its own step per notch.
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

} // namespace pellory::ui
