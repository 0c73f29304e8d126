// The day view: the day change, the filling of the event grid, the once-a-second refresh of the
// labels and of the next-event highlight, the painting of the grid's cells and its tooltips.

#include "ui/day_view.h"

#include "model/datetime.h"
#include "model/day_filter.h"
#include "model/event_tooltip.h"
#include "model/impact.h"
#include "model/local_time.h"
#include "model/status_text.h"
#include "model/text.h"
#include "ui/frame/window_frame.h"
#include "ui/look/device_pixels.h"
#include "ui/look/theme.h"
#include "ui/widgets/day_calendar.h"
#include "ui/widgets/news_grid.h"
#include "ui/widgets/note_editor_adapter.h"
#include "ui/window_geometry.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace pellory::ui {

namespace {
QString toQString(const std::string& s) {
    return QString::fromStdString(s);
}

// The stored note of `day`; empty when it has none.
std::string storedNote(const NotesList& notes, Day day) {
    for (const Note& note : notes)
        if (note.date == day)
            return note.text;
    return {};
}

QString plainToolTip(const std::string& text) {
    // Titles are data: a "<" in one must not turn the tooltip into markup.
    return Qt::convertFromPlainText(QString::fromStdString(text), Qt::WhiteSpaceNormal);
}
} // namespace

DayView::DayView(QWidget& window, AppState& state, const Clock& clock, const LocaleFormats& formats)
    : QObject(&window), window_(window), state_(state), clock_(clock), formats_(formats) {
    auto makeLabel = [this](const char* name, int pixelSize, bool bold) {
        auto* label = new QLabel(&window_);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(tahoma(pixelSize, bold));
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, qcolor(kGrey));
        label->setPalette(lp);
        label->setTextFormat(Qt::PlainText);
        return label;
    };

    todayLabel_ = makeLabel("todayLabel", 13, true);
    todayLabel_->setCursor(Qt::PointingHandCursor);
    todayLabel_->installEventFilter(this);

    // Presses on the news, notes and info labels fall through to the window, which drags itself.
    newsLabel_ = makeLabel("newsLabel", 13, true);

    calendarPanel_ = new QFrame(&window_);
    calendarPanel_->setObjectName(QStringLiteral("calendarPanel"));
    calendarPanel_->setFrameStyle(QFrame::NoFrame);
    calendar_ = new DayCalendar(toQDate(dayOf(clock_.now())), calendarPanel_);
    calendar_->setObjectName(QStringLiteral("calendar"));
    // At its own height; placeControls gives it the panel's width.
    calendar_->resize(calendar_->sizeHint());
    connect(calendar_, &DayCalendar::calendarClicked, this, [this] { showDay(); });
    connect(calendar_, &DayCalendar::activated, this, [this] { showDay(); });
    connect(calendar_, &DayCalendar::pressAbandoned, this, [this] {
        if (calendar_->date() != state_.currentDay)
            calendar_->setDate(state_.currentDay);
    });

    newsGrid_ = new NewsGrid(&window_);
    newsGrid_->setObjectName(QStringLiteral("newsGrid"));
    // Cell texts use the desktop's dialog typeface, not the window's font.
    newsGrid_->setFont(dialogTypeface());
    newsGrid_->setDrawCell(
        [this](QPainter& p, int col, int row, const QRect& r) { drawNewsCell(p, col, row, r); });
    newsGrid_->setRowToolTip([this](int row) { return rowToolTip(row); });
    newsGrid_->setRowReading([this](int row) { return rowReading(row); });
    newsGrid_->installEventFilter(this);

    infoLabel_ = makeLabel("infoLabel", 11, false);
    infoLabel_->setToolTipDuration(60000);

    notesLabel_ = makeLabel("notesLabel", 13, true);

    notePanel_ = new QFrame(&window_);
    notePanel_->setObjectName(QStringLiteral("notePanel"));
    notePanel_->setFrameStyle(QFrame::Box | QFrame::Plain);
    notePanel_->setLineWidth(1);
    keepFrameCrisp(notePanel_);

    noteEdit_ = new QPlainTextEdit(notePanel_);
    noteEdit_->setObjectName(QStringLiteral("noteEdit"));
    noteEdit_->setFrameStyle(QFrame::NoFrame);
    noteEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    noteEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the calendar; a note holds no tab characters.
    noteEdit_->setTabChangesFocus(true);
    noteEdit_->installEventFilter(this);
    noteEditor_ = std::make_unique<NoteEditorAdapter>(*noteEdit_);
    connect(noteEdit_, &QPlainTextEdit::textChanged, this, [this] {
        if (commitEveryChange_ && !replacingNote_)
            commitNote();
        emit noteChanged();
    });

    // A screen reader names the grid and the note by the labels above them.
    newsLabel_->setBuddy(newsGrid_);
    notesLabel_->setBuddy(noteEdit_);

    QWidget::setTabOrder(newsGrid_, noteEdit_);
    QWidget::setTabOrder(noteEdit_, calendar_);

    placeControls(kMainWindowGeometry.designSize);
}

DayView::~DayView() = default;

void DayView::attachFrame(WindowFrame& frame) {
    const auto drags = [] { return true; };
    frame.addSurface(newsLabel_, drags);
    frame.addSurface(notesLabel_, drags);
    // With a hint the information label is a link; without one it drags the window.
    frame.addSurface(infoLabel_, [this] { return infoLabel_->toolTip().isEmpty(); });
    frame.addSurface(todayLabel_, nullptr);
    // The calendar panel, grid and note panel have windows of their own: no resize zones.
    for (QWidget* plain : {static_cast<QWidget*>(calendarPanel_), static_cast<QWidget*>(newsGrid_),
                           static_cast<QWidget*>(notePanel_)})
        frame.addPlainChild(plain);
    // The link's click is seen before the frame's handling of the label.
    infoLabel_->installEventFilter(this);
}

void DayView::insertInTabOrder(std::initializer_list<QWidget*> controls) {
    QWidget* previous = noteEdit_;
    for (QWidget* control : controls) {
        QWidget::setTabOrder(previous, control);
        previous = control;
    }
    QWidget::setTabOrder(previous, calendar_);
}

Day DayView::calendarDate() const {
    return calendar_->date();
}

void DayView::showDay() {
    // The editor's text belongs to the day shown so far; commit it before the day changes.
    commitNote();
    const Day previousDay = state_.currentDay;
    const int caret = noteEdit_->textCursor().position();
    const int scroll = noteEdit_->verticalScrollBar()->value();
    state_.currentDay = calendarDate();
    replacingNote_ = true;
    noteEdit_->clear();
    loadNote(state_.notesList, *noteEditor_, state_.currentDay);
    replacingNote_ = false;
    if (state_.currentDay == previousDay) {
        // The same day again (a commit before a save, for one): the user types on where the
        // caret was.
        QTextCursor cursor = noteEdit_->textCursor();
        cursor.setPosition(std::min(caret, noteEdit_->document()->characterCount() - 1));
        noteEdit_->setTextCursor(cursor);
        noteEdit_->verticalScrollBar()->setValue(scroll);
    }
    nextRow_ = -1;
    fillNewsGrid(false);
    refreshView();
    emit dayChanged();
}

void DayView::todayLabelClicked() {
    calendar_->setDate(dayOf(clock_.now()));
    showDay();
}

void DayView::showToday() {
    replacingNote_ = true;
    noteEdit_->clear();
    replacingNote_ = false;
    calendar_->setDate(dayOf(clock_.now()));
    showDay();
}

void DayView::stepDay(int days) {
    calendar_->setSelectedDate(calendar_->selectedDate().addDays(days));
    showDay();
}

void DayView::commitNote() {
    // Counted only when the stored text changes: the editor also reports changes of format.
    const std::string before = storedNote(state_.notesList, state_.currentDay);
    storeNote(state_.notesList, *noteEditor_, nullptr, state_.currentDay);
    if (storedNote(state_.notesList, state_.currentDay) != before)
        ++noteEdits_;
}

void DayView::showDownloading() {
    newsGrid_->setCell(3, 0, QString::fromUtf8(kDownloadingNews));
}

void DayView::setInfoText(const QString& text) {
    setLabelText(infoLabel_, text);
}

void DayView::fillNewsGrid(bool keepTop) {
    const int oldTop = newsGrid_->topRow();
    rowColors_.clear();
    rowEvents_.clear();
    newsGrid_->clear();
    newsGrid_->setColWidth(0, 10);
    newsGrid_->setColWidth(1, 60);
    newsGrid_->setColWidth(2, 40);
    newsGrid_->setColWidth(3, newsGrid_->width() - 110);

    const Day calDate = calendarDate();
    newsGrid_->setCell(
        3, 0, QString::fromUtf8(dayStatusText(state_, clock_.now(), calDate, fetchRecord())));
    if (state_.newsList.empty()) {
        newsGrid_->announceRows();
        return;
    }

    std::vector<std::size_t> shown = DayFilter(state_, calDate).shownIndices();
    newsGrid_->setRowCount(static_cast<int>(shown.size()));
    rowColors_.reserve(shown.size());
    int row = 0;
    for (std::size_t index : shown) {
        const NewsEvent& n = state_.newsList[index];
        rowColors_.push_back(impactRgb(n.impact));
        newsGrid_->setCell(
            1, row, toQString(lowerAscii(formats_.formatShortTime(eventLocalTime(n, state_)))));
        newsGrid_->setCell(2, row, toQString(n.country));
        newsGrid_->setCell(3, row, toQString(n.title));
        ++row;
    }
    rowEvents_ = std::move(shown);
    if (keepTop)
        newsGrid_->setTopRow(oldTop);
    newsGrid_->viewport()->update();
    newsGrid_->announceRows();
}

void DayView::refreshView() {
    const LocalTime now = clock_.now();
    const Day today = dayOf(now);
    setLabelText(todayLabel_, QStringLiteral("Today: ") + toQString(formats_.formatDate(now)));
    updateInfoCursor();

    const Day calDate = calendarDate();
    const QString dayText = calDate == today ? QStringLiteral("Today")
                                             : toQString(formats_.formatDate(state_.currentDay));
    setLabelText(newsLabel_, QStringLiteral("News for ") + dayText);
    setLabelText(notesLabel_, QStringLiteral("Notes for ") + dayText);
    if (newsGrid_->accessibleName() != newsLabel_->text())
        newsGrid_->setAccessibleName(newsLabel_->text());
    if (noteEdit_->accessibleName() != notesLabel_->text())
        noteEdit_->setAccessibleName(notesLabel_->text());

    const std::int32_t previous = nextRow_;
    nextRow_ = nextEventRule(state_, calDate, now);
    if (nextRow_ == -1) {
        // Not today (any more) or nothing cached: no scrolling, but no stale highlight either.
        if (previous != -1)
            newsGrid_->viewport()->update();
        return;
    }
    if (nextRow_ == previous)
        return;

    // A partly visible row counts as visible.
    const int rows = newsGrid_->rowCount();
    const int h = (newsGrid_->clientHeight() + newsGrid_->defaultRowHeight() - 1) /
                  newsGrid_->defaultRowHeight();
    int top = 0;
    if (h < rows) {
        top = nextRow_;
        if (nextRow_ + h > rows)
            top = rows - h;
    }
    newsGrid_->setTopRow(top);
    newsGrid_->viewport()->update();
}

void DayView::placeControls(QSize client) {
    for (const auto& [control, place] : placedControls())
        placeControl(*control, *place, client);
    // The calendar fills its panel's width at its own height; the note fills its panel inside
    // the panel's border.
    calendar_->setGeometry(0, 0, calendarPanel_->width(), calendar_->height());
    noteEdit_->setGeometry(1, 1, notePanel_->width() - 2, notePanel_->height() - 2);
}

std::array<std::pair<QWidget*, const Place*>, 7> DayView::placedControls() const {
    const MainWindowGeometry& g = kMainWindowGeometry;
    return {{{todayLabel_, &g.todayLabel},
             {newsLabel_, &g.newsLabel},
             {calendarPanel_, &g.calendarPanel},
             {newsGrid_, &g.newsGrid},
             {infoLabel_, &g.infoLabel},
             {notesLabel_, &g.notesLabel},
             {notePanel_, &g.notePanel}}};
}

void DayView::setLabelText(QLabel* label, const QString& text) {
    // Once a second the same texts come again; only a real change resizes the label, and a
    // label centred on its place is centred anew.
    if (label->text() == text)
        return;
    label->setText(text);
    label->adjustSize();
    for (const auto& [control, place] : placedControls())
        if (control == label)
            placeControl(*label, *place, window_.size());
}

void DayView::updateInfoCursor() {
    // With a hint the label is a link with the hand cursor; without one it drags the window.
    const bool hasHint = !infoLabel_->toolTip().isEmpty();
    if (hasHint == infoHasHint_)
        return;
    infoHasHint_ = hasHint;
    if (hasHint)
        infoLabel_->setCursor(Qt::PointingHandCursor);
    else
        infoLabel_->unsetCursor();
}

void DayView::infoLabelClicked() {
    const QString hint = infoLabel_->toolTip();
    if (!hint.isEmpty())
        QDesktopServices::openUrl(QUrl::fromUserInput(hint));
}

void DayView::drawNewsCell(QPainter& canvas, int col, int row, const QRect& rect) {
    std::uint32_t brush = kWhite;
    if (col == 0 && static_cast<std::size_t>(row) < rowColors_.size())
        brush = rowColors_[static_cast<std::size_t>(row)];
    if (col != 0 && row == nextRow_)
        brush = kLightGrey;
    canvas.fillRect(rect, qcolor(brush));

    const QString& text = newsGrid_->cell(col, row);
    if (!text.isEmpty()) {
        const QFontMetrics fm = canvas.fontMetrics();
        // The right edge lies one past the cell, as the centring expects.
        const int x =
            (col == 1 || col == 2)
                ? (rect.left() + rect.left() + rect.width() - fm.horizontalAdvance(text)) / 2
                : rect.left() + 2;
        // The cells' colours are fixed, so is the text's: a dark palette's light text would
        // vanish on them.
        canvas.setPen(qcolor(kFixedText));
        canvas.drawText(x, rect.top() + 2 + fm.ascent(), text);
    }
    if (row != 0 && col != 0)
        canvas.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), qcolor(kLightGrey));
}

FetchRecord DayView::fetchRecord() const {
    if (!workerState)
        return FetchRecord::unremarkable;
    FeedState feed;
    workerState(feed);
    return feed.lastError.empty() ? FetchRecord::unremarkable : FetchRecord::lastTryFailed;
}

QString DayView::rowReading(int row) const {
    if (row < 0 || row >= newsGrid_->rowCount())
        return {};
    // The status row reads as its text alone.
    const auto k = static_cast<std::size_t>(row);
    if (rowColors_.empty() || k >= rowEvents_.size() || rowEvents_[k] >= state_.newsList.size())
        return newsGrid_->cell(3, row);
    // Every column in words: the colour of column 0 is told by its impact's name.
    const NewsEvent& n = state_.newsList[rowEvents_[k]];
    QStringList parts{newsGrid_->cell(1, row), newsGrid_->cell(2, row),
                      toQString(impactPhrase(n.impact)), newsGrid_->cell(3, row)};
    if (!n.details.forecast.empty())
        parts << QStringLiteral("forecast ") + toQString(n.details.forecast);
    if (!n.details.previous.empty())
        parts << QStringLiteral("previous ") + toQString(n.details.previous);
    if (row == nextRow_)
        parts << QStringLiteral("next event");
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

QString DayView::rowToolTip(int row) const {
    if (row < 0 || row >= newsGrid_->rowCount())
        return {};
    const LocalTime now = clock_.now();
    if (rowColors_.empty()) {
        if (row != 0)
            return {};
        FeedState feed;
        feed.address = state_.feedAddress();
        feed.lastUpdate = state_.lastUpdate;
        if (workerState)
            workerState(feed);
        std::string text = feedStateText(feed, now, formats_);
        if (const std::string file = fileState ? fileState() : std::string(); !file.empty())
            text += "\n" + file;
        return plainToolTip(text);
    }
    const auto k = static_cast<std::size_t>(row);
    if (k >= rowEvents_.size() || rowEvents_[k] >= state_.newsList.size())
        return {};
    const NewsEvent& n = state_.newsList[rowEvents_[k]];
    return plainToolTip(eventToolTip(n, clock_.utcMs()));
}

bool DayView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Taking the press gives the label the release too: a click is a press and a release
        // on it.
        if (watched == todayLabel_ &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            todayLabelPressed_ = true;
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        if (watched == todayLabel_ && todayLabelPressed_) {
            todayLabelPressed_ = false;
            if (todayLabel_->rect().contains(at))
                todayLabelClicked();
            return true;
        }
        if (watched == infoLabel_ && mouse->button() == Qt::LeftButton &&
            infoLabel_->rect().contains(at))
            infoLabelClicked();
        break;
    }
    case QEvent::Enter:
        // Inside the active window the pointer resting on the grid or the note gives it the
        // keyboard. Never from another program's window: what the user types there must not
        // land in a note (the wheel scrolls what is under the pointer anyway).
        if ((watched == newsGrid_ || watched == noteEdit_) && window_.isActiveWindow())
            static_cast<QWidget*>(watched)->setFocus(Qt::MouseFocusReason);
        break;
    default:
        break;
    }
    return false;
}

} // namespace pellory::ui
