#pragma once
// The day view: the month calendar, the event grid with its next-event highlight, the note of the
// day and the labels around them. It places its controls on the window it is given and is the
// only code that touches them; tests reach them by object name.

#include "model/app_state.h"
#include "model/clock.h"
#include "model/feed_state.h"
#include "model/locale_formats.h"
#include "model/status_text.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class QFrame;
class QLabel;
class QPainter;
class QPlainTextEdit;
class QRect;
class QWidget;

namespace pellory::ui {

class DayCalendar;
class NewsGrid;
class NoteEditorAdapter;
class WindowFrame;
struct Place;

class DayView : public QObject {
    Q_OBJECT

public:
    // Builds the controls on `window` at their designed places; reads nothing of `state` yet.
    DayView(QWidget& window, AppState& state, const Clock& clock, const LocaleFormats& formats);
    ~DayView() override;

    // The day change: commits the note of the day shown, shows the calendar's day.
    void showDay();
    // Back to today.
    void todayLabelClicked();
    // Fills the grid with the calendar day's events; `keepTop` keeps the scroll position.
    void fillNewsGrid(bool keepTop);
    // The once-a-second refresh: labels, and the next event brought into view.
    void refreshView();

    // The first activation: an empty editor, the calendar on today, and today shown.
    void showToday();
    // Moves the calendar by `days` and shows that day.
    void stepDay(int days);
    // Commits the editor's text to the day shown, without a day change.
    void commitNote();
    // From now on every change the user makes to the note is committed at once, so that the
    // state holds what was typed even when the process ends without a close.
    void commitEveryChange() { commitEveryChange_ = true; }
    // How often a commit changed the stored notes since the view was made.
    std::uint64_t noteEdits() const { return noteEdits_; }
    // The grid's status cell while the first download runs.
    void showDownloading();
    // The information label's text (the window's caption).
    void setInfoText(const QString& text);
    // Puts the controls where the window's geometry table says for a client area of `client`.
    void placeControls(QSize client);
    // Puts `controls` into the Tab order after the note and before the calendar.
    void insertInTabOrder(std::initializer_list<QWidget*> controls);
    // Tells the frame which labels drag the window and which controls have no resize zones.
    void attachFrame(WindowFrame& frame);

    // The calendar's date, date part only.
    Day calendarDate() const;
    // The grid row of today's next event; -1 when none is highlighted.
    std::int32_t nextRow() const { return nextRow_; }
    // The impact colour (0xRRGGBB) of each event row of the grid; empty when it shows no events.
    const std::vector<std::uint32_t>& rowColors() const { return rowColors_; }

    // Adds what the refresh worker knows (fetching, last error, next try) to the status row's
    // tooltip; unset while there is no worker.
    std::function<void(FeedState&)> workerState;
    // Lines about the settings file (lines not read, saving that fails) for the same tooltip.
    std::function<std::string()> fileState;
    // The tooltip of a grid row: the event's title, impact and time to go; on the status row
    // the feed's state. Empty where the grid has no row.
    QString rowToolTip(int row) const;
    // What a screen reader reads for a grid row: "10:15, EUR, Medium impact, CPI m/m, forecast
    // 0.2%, previous 0.4%, next event"; the status row reads as its text.
    QString rowReading(int row) const;

signals:
    // The note's text changed (typed, or another day's note shown).
    void noteChanged();
    // A day change ran: the note of the day left is in the store.
    void dayChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawNewsCell(QPainter& canvas, int col, int row, const QRect& rect);
    void setLabelText(QLabel* label, const QString& text);
    // The controls on the window, each with its place in the geometry table.
    std::array<std::pair<QWidget*, const Place*>, 7> placedControls() const;
    void updateInfoCursor();
    void infoLabelClicked();
    // Whether the worker's last try failed, which the status row must not pass off as a quiet day.
    FetchRecord fetchRecord() const;

    QWidget& window_;
    AppState& state_;
    bool commitEveryChange_ = false;
    // Set while a day change empties the editor and loads the next day's note: those changes
    // are no typing and belong to no day yet.
    bool replacingNote_ = false;
    std::uint64_t noteEdits_ = 0;
    const Clock& clock_;
    const LocaleFormats& formats_;

    QLabel* todayLabel_ = nullptr;
    QLabel* newsLabel_ = nullptr;
    QFrame* calendarPanel_ = nullptr;
    DayCalendar* calendar_ = nullptr;
    NewsGrid* newsGrid_ = nullptr;
    QLabel* infoLabel_ = nullptr;
    QLabel* notesLabel_ = nullptr;
    QFrame* notePanel_ = nullptr;
    QPlainTextEdit* noteEdit_ = nullptr;
    std::unique_ptr<NoteEditorAdapter> noteEditor_;

    std::int32_t nextRow_ = -1;
    std::vector<std::uint32_t> rowColors_;
    // The NewsList position of each event row of the grid.
    std::vector<std::size_t> rowEvents_;
    bool infoHasHint_ = false;
    bool todayLabelPressed_ = false;
};

} // namespace pellory::ui
