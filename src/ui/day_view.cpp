// The day view: the day change, the filling of the event grid, the once-a-second refresh of the
// labels and of the next-event highlight, and the painting of the grid's cells.

#include "ui/main_window.h"

#include "model/datetime.h"
#include "model/day_filter.h"
#include "model/local_time.h"
#include "model/status_text.h"
#include "model/text.h"
#include "ui/day_calendar.h"
#include "ui/news_grid.h"
#include "ui/note_editor_adapter.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

namespace pellory::ui {

namespace {
// The next event's row and the lines between rows.
constexpr std::uint32_t kLightGrey = kOtherColor;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

void TfrmMain::calClick() {
    // The editor's text belongs to the day shown so far; commit it before the day changes.
    savenote(state_.notesList, *noteEditor_, nullptr, state_.CurDate);
    const TDateTime previousDay = state_.CurDate;
    const int caret = note->textCursor().position();
    const int scroll = note->verticalScrollBar()->value();
    state_.CurDate = calendarDate();
    note->clear();
    loadnote(state_.notesList, *noteEditor_, state_.CurDate);
    if (state_.CurDate == previousDay) {
        // The same day again (a commit before a save, for one): the user types on where the
        // caret was.
        QTextCursor cursor = note->textCursor();
        cursor.setPosition(std::min(caret, note->document()->characterCount() - 1));
        note->setTextCursor(cursor);
        note->verticalScrollBar()->setValue(scroll);
    }
    state_.NextRow = -1;
    shownews(false);
    updateview();
}

void TfrmMain::ltodayClick() {
    static_cast<DayCalendar*>(cal)->setDate(clock_.now());
    calClick();
}

void TfrmMain::shownews(bool keepTop) {
    const int oldTop = gnews->topRow();
    state_.RowColors.clear();
    rowEvents_.clear();
    gnews->clear();
    gnews->setColWidth(0, 10);
    gnews->setColWidth(1, 60);
    gnews->setColWidth(2, 40);
    gnews->setColWidth(3, gnews->width() - 110);

    const TDateTime calDate = calendarDate();
    gnews->setCell(3, 0, QString::fromUtf8(dayStatusText(clock_.now(), calDate)));
    if (state_.newsList.empty())
        return;

    std::vector<std::size_t> shown = DayFilter(state_, calDate).shownIndices();
    gnews->setRowCount(static_cast<int>(shown.size()));
    state_.RowColors.reserve(shown.size());
    int row = 0;
    for (std::size_t index : shown) {
        const TNews& n = state_.newsList[index];
        state_.RowColors.push_back(impactColor(n.impact));
        gnews->setCell(1, row, qs(lowerAscii(formats_.formatShortTime(eventLocalTime(n, state_)))));
        gnews->setCell(2, row, qs(n.country));
        gnews->setCell(3, row, qs(n.title));
        ++row;
    }
    rowEvents_ = std::move(shown);
    if (keepTop)
        gnews->setTopRow(oldTop);
    gnews->viewport()->update();
}

void TfrmMain::updateview() {
    const TDateTime now = clock_.now();
    const TDateTime today = datePart(now);
    setLabelText(ltoday, QStringLiteral("Today: ") + qs(formats_.formatDate(now)));
    centreLabels();
    updateInfoCursor();

    const TDateTime calDate = calendarDate();
    const QString dayText =
        calDate == today ? QStringLiteral("Today") : qs(formats_.formatDate(state_.CurDate));
    setLabelText(lnews, QStringLiteral("News for ") + dayText);
    setLabelText(lnotes, QStringLiteral("Notes for ") + dayText);

    const std::int32_t previous = nextEventRule(state_, calDate, now);
    if (state_.NextRow == -1) {
        // Not today (any more) or nothing cached: no scrolling, but no stale highlight either.
        if (previous != -1)
            gnews->viewport()->update();
        return;
    }
    if (state_.NextRow == previous)
        return;

    // A partly visible row counts as visible.
    const int rows = gnews->rowCount();
    const int h =
        (gnews->clientHeight() + gnews->defaultRowHeight() - 1) / gnews->defaultRowHeight();
    int top = 0;
    if (h < rows) {
        top = state_.NextRow;
        if (state_.NextRow + h > rows)
            top = rows - h;
    }
    gnews->setTopRow(top);
    gnews->viewport()->update();
}

void TfrmMain::gnewsDrawCell(QPainter& canvas, int col, int row, const QRect& rect) {
    std::uint32_t brush = kWhite;
    const auto& colors = state_.RowColors;
    if (col == 0 && !colors.empty() && static_cast<std::size_t>(row) < colors.size())
        brush = colors[static_cast<std::size_t>(row)];
    if (col != 0 && row == state_.NextRow)
        brush = kLightGrey;
    canvas.fillRect(rect, qcolor(brush));

    const QString& text = gnews->cell(col, row);
    if (!text.isEmpty()) {
        const QFontMetrics fm = canvas.fontMetrics();
        // The right edge lies one past the cell, as the centring expects.
        const int x =
            (col == 1 || col == 2)
                ? (rect.left() + rect.left() + rect.width() - fm.horizontalAdvance(text)) / 2
                : rect.left() + 2;
        canvas.setPen(gnews->palette().color(QPalette::WindowText));
        canvas.drawText(x, rect.top() + 2 + fm.ascent(), text);
    }
    if (row != 0 && col != 0)
        canvas.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), qcolor(kLightGrey));
}

} // namespace pellory::ui
