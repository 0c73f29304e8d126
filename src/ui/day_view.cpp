// The day view: the day change, the filling of the event grid, the once-a-second refresh of the
// labels and of the next-event highlight, the painting of the grid's cells and its tooltips.

#include "ui/day_view.h"

#include "model/datetime.h"
#include "model/day_filter.h"
#include "model/event_tooltip.h"
#include "model/local_time.h"
#include "model/status_text.h"
#include "model/text.h"
#include "ui/crisp.h"
#include "ui/day_calendar.h"
#include "ui/news_grid.h"
#include "ui/note_editor_adapter.h"
#include "ui/theme.h"
#include "ui/window_frame.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace pellory::ui {

namespace {
QString qs(const std::string& s) {
    return QString::fromStdString(s);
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

    ltoday = makeLabel("ltoday", 13, true);
    ltoday->setCursor(Qt::PointingHandCursor);
    ltoday->move(8, 8);
    ltoday->installEventFilter(this);

    // Presses on lnews, lnotes and linfo fall through to the window, which drags itself.
    lnews = makeLabel("lnews", 13, true);
    lnews->move(208, 8);

    calp = new QFrame(&window_);
    calp->setObjectName(QStringLiteral("calp"));
    calp->setFrameStyle(QFrame::NoFrame);
    calp->setGeometry(8, 26, 193, 165);
    // The window's background, on which the month is drawn.
    const QColor face = window_.palette().color(QPalette::Window);
    cal = new DayCalendar(face, toQDate(clock_.now()), calp);
    cal->setObjectName(QStringLiteral("cal"));
    cal->setGeometry(0, 0, calp->width(), cal->sizeHint().height());
    connect(cal, &DayCalendar::calendarClicked, this, [this] { calClick(); });
    connect(cal, &DayCalendar::activated, this, [this] { calClick(); });
    connect(cal, &DayCalendar::pressAbandoned, this, [this] {
        if (cal->date() != state_.CurDate)
            cal->setDate(state_.CurDate);
    });

    gnews = new NewsGrid(&window_);
    gnews->setObjectName(QStringLiteral("gnews"));
    gnews->setGeometry(207, 30, 400, 156);
    // Cell texts use the desktop's dialog typeface, not the window's font.
    gnews->setFont(dialogTypeface());
    gnews->setDrawCell(
        [this](QPainter& p, int col, int row, const QRect& r) { gnewsDrawCell(p, col, row, r); });
    gnews->setRowToolTip([this](int row) { return rowToolTip(row); });
    gnews->installEventFilter(this);

    linfo = makeLabel("linfo", 11, false);
    linfo->setToolTipDuration(60000);
    linfo->move(207, 192);

    lnotes = makeLabel("lnotes", 13, true);
    lnotes->move(9, 194);

    notep = new QFrame(&window_);
    notep->setObjectName(QStringLiteral("notep"));
    notep->setFrameStyle(QFrame::Box | QFrame::Plain);
    notep->setLineWidth(1);
    keepFrameCrisp(notep);
    notep->setGeometry(8, 215, 599, 183);

    note = new QPlainTextEdit(notep);
    note->setObjectName(QStringLiteral("note"));
    note->setFrameStyle(QFrame::NoFrame);
    note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the calendar; a note holds no tab characters.
    note->setTabChangesFocus(true);
    note->setGeometry(1, 1, notep->width() - 2, notep->height() - 2);
    note->installEventFilter(this);
    noteEditor_ = std::make_unique<NoteEditorAdapter>(*note);
    connect(note, &QPlainTextEdit::textChanged, this, &DayView::noteChanged);

    QWidget::setTabOrder(gnews, note);
    QWidget::setTabOrder(note, cal);
}

DayView::~DayView() = default;

void DayView::attachFrame(WindowFrame& frame) {
    const auto drags = [] { return true; };
    frame.addSurface(lnews, drags);
    frame.addSurface(lnotes, drags);
    // With a hint the information label is a link; without one it drags the window.
    frame.addSurface(linfo, [this] { return linfo->toolTip().isEmpty(); });
    frame.addSurface(ltoday, nullptr);
    // The calendar panel, grid and note panel have windows of their own: no resize zones.
    for (QWidget* plain :
         {static_cast<QWidget*>(calp), static_cast<QWidget*>(gnews), static_cast<QWidget*>(notep)})
        frame.addPlainChild(plain);
    // The link's click is seen before the frame's handling of the label.
    linfo->installEventFilter(this);
}

TDateTime DayView::calendarDate() const {
    return cal->date();
}

void DayView::calClick() {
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
    nextRow_ = -1;
    shownews(false);
    updateview();
    emit dayChanged();
}

void DayView::ltodayClick() {
    cal->setDate(clock_.now());
    calClick();
}

void DayView::showToday() {
    note->clear();
    cal->setDate(clock_.now());
    calClick();
}

void DayView::stepDay(int days) {
    cal->setSelectedDate(cal->selectedDate().addDays(days));
    calClick();
}

void DayView::commitNote() {
    savenote(state_.notesList, *noteEditor_, nullptr, state_.CurDate);
}

void DayView::showDownloading() {
    gnews->setCell(3, 0, QString::fromUtf8(kDownloadingNews));
}

void DayView::setInfoText(const QString& text) {
    setLabelText(linfo, text);
}

void DayView::shownews(bool keepTop) {
    const int oldTop = gnews->topRow();
    rowColors_.clear();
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
    rowColors_.reserve(shown.size());
    int row = 0;
    for (std::size_t index : shown) {
        const NewsEvent& n = state_.newsList[index];
        rowColors_.push_back(impactRgb(n.impact));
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

void DayView::updateview() {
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

    const std::int32_t previous = nextRow_;
    nextRow_ = nextEventRule(state_, calDate, now);
    if (nextRow_ == -1) {
        // Not today (any more) or nothing cached: no scrolling, but no stale highlight either.
        if (previous != -1)
            gnews->viewport()->update();
        return;
    }
    if (nextRow_ == previous)
        return;

    // A partly visible row counts as visible.
    const int rows = gnews->rowCount();
    const int h =
        (gnews->clientHeight() + gnews->defaultRowHeight() - 1) / gnews->defaultRowHeight();
    int top = 0;
    if (h < rows) {
        top = nextRow_;
        if (nextRow_ + h > rows)
            top = rows - h;
    }
    gnews->setTopRow(top);
    gnews->viewport()->update();
}

void DayView::layout(int dx, int dy) {
    lnews->move(208 + dx, 8);
    calp->setGeometry(8, 26, 193 + dx, 165);
    cal->resize(calp->width(), cal->height());
    gnews->move(207 + dx, 30);
    notep->setGeometry(8, 215, 599 + dx, 183 + dy);
    note->setGeometry(1, 1, notep->width() - 2, notep->height() - 2);
}

void DayView::setLabelText(QLabel* label, const QString& text) {
    // Once a second the same texts come again; only a real change resizes the label.
    if (label->text() == text)
        return;
    label->setText(text);
    label->adjustSize();
}

void DayView::centreLabels() {
    ltoday->move(8 + (calp->width() - ltoday->width()) / 2, 8);
    linfo->move(gnews->x() + (gnews->width() - linfo->width()) / 2, 192);
}

void DayView::updateInfoCursor() {
    // With a hint the label is a link with the hand cursor; without one it drags the window.
    const bool hasHint = !linfo->toolTip().isEmpty();
    if (hasHint == infoHasHint_)
        return;
    infoHasHint_ = hasHint;
    if (hasHint)
        linfo->setCursor(Qt::PointingHandCursor);
    else
        linfo->unsetCursor();
}

void DayView::linfoClick() {
    const QString hint = linfo->toolTip();
    if (!hint.isEmpty())
        QDesktopServices::openUrl(QUrl::fromUserInput(hint));
}

void DayView::gnewsDrawCell(QPainter& canvas, int col, int row, const QRect& rect) {
    std::uint32_t brush = kWhite;
    if (col == 0 && static_cast<std::size_t>(row) < rowColors_.size())
        brush = rowColors_[static_cast<std::size_t>(row)];
    if (col != 0 && row == nextRow_)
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

QString DayView::rowToolTip(int row) const {
    if (row < 0 || row >= gnews->rowCount())
        return {};
    const TDateTime now = clock_.now();
    if (rowColors_.empty()) {
        if (row != 0)
            return {};
        FeedState feed;
        feed.address = state_.feedUrl();
        feed.lastUpdate = state_.LastUpdate;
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
        if (watched == ltoday && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ltodayPressed_ = true;
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        if (watched == ltoday && ltodayPressed_) {
            ltodayPressed_ = false;
            if (ltoday->rect().contains(at))
                ltodayClick();
            return true;
        }
        if (watched == linfo && mouse->button() == Qt::LeftButton && linfo->rect().contains(at))
            linfoClick();
        break;
    }
    case QEvent::Enter:
        // Hovering gives the keyboard focus, so the wheel acts on the control under the pointer.
        if (watched == gnews || watched == note) {
            window_.activateWindow();
            static_cast<QWidget*>(watched)->setFocus(Qt::MouseFocusReason);
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace pellory::ui
