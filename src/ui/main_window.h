#pragma once
// The main window: a day view framed by the window chrome, and the window's life around them:
// creation (settings file read), first activation (today shown, worker and timer started), the
// once-a-second tick with its alerts, resizing, and the close (note committed, settings written).

#include "desktop/session_end.h"
#include "feed/download.h"
#include "model/alerts.h"
#include "model/app_state.h"
#include "model/clock.h"
#include "model/locale_formats.h"
#include "persistence/rescue_file.h"
#include "persistence/settings_table.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QTimer;

namespace pellory {
class RefreshWorker;
} // namespace pellory
namespace pellory::desktop {
class DesktopNotifier;
} // namespace pellory::desktop

namespace pellory::ui {

class AfterFirstPaint;
class DayView;
class Prompter;
class WindowChrome;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    using SettingsLoad = std::future<std::optional<std::string>>;

    // Runs awaitSettings before it returns: waits for `settingsLoad` (startSettingsLoad). The
    // controls are built while the settings are still being read. `fetch` is the refresh
    // worker's; tests hand in their stand-ins.
    MainWindow(AppState& state, const Clock& clock, const LocaleFormats& formats, FeedFetch fetch,
               Prompter& prompter, SettingsLoad settingsLoad, QWidget* parent = nullptr);
    // awaitSettings's path rule, emptied lists and loadSettings on a worker thread, after
    // `formats` took CLDR's date where they need it; the result is loadSettings's error message.
    // Nothing else may touch `state` or `formats` until the window is made.
    static SettingsLoad startSettingsLoad(AppState& state, LocaleFormats& formats,
                                          const std::string& currentDir);
    ~MainWindow() override;

    DayView& dayView() { return *dayView_; }
    WindowChrome& chrome() { return *chrome_; }

    void activateOnce(); // runs its steps once per process, however often it is called
    // The close steps; returns false when the save failed and the window stays open.
    bool closeAndSave();
    bool activated() const { return activated_; }
    // Commits the note and writes the settings file without closing (the desktop asks before
    // its session ends); never shows a box: a failed save writes the rescue copy instead.
    bool commitAndSave();
    // The end of a signal or of the desktop session: commit, save, and on failure write the
    // rescue copy and say so on stderr; never waits on a box. Runs the close steps and returns
    // the exit status (1 when the settings file could not be written). A save still running
    // kSaveGraceMs after the end began gives way when `furtherSignal` says another signal came:
    // the rescue copy is written (the hung file is not touched), stderr says so, and the process
    // ends at once with status 1, as no thread stuck on that file could be joined.
    int closeUnattended(const std::function<bool()>& furtherSignal = {});
    // This window as the end of a signal or of the desktop session sees it.
    desktop::SessionEnd::Window asEndedBySession();
    static constexpr int kSaveGraceMs = 5000;

    // The process ends without a close (the toolkit calls exit() when the display connection
    // is lost): from a std::atexit handler, saves the state as it is (every typed character is
    // in it) unless a save already wrote it, or writes the rescue copy, and says on stderr what
    // happened and where the data went. Touches no widget. Armed from the first activation
    // until the close.
    void saveAtExit();

    // Autosave: the state is written within seconds of a change, off this thread, never while
    // another save runs, and not at all when nothing changed since the last save. Since when
    // its saves fail (unset while they succeed), and the rescue copy written meanwhile.
    std::optional<LocalTime> saveFailingSince() const { return failingSince_; }
    const std::string& rescueFile() const { return rescueFile_; }
    // Where rescue copies go; the entry point's environment unless a test sets another.
    RescuePlaces rescuePlaces = RescuePlaces::fromEnvironment();
    // True once closeAndSave has run to its end: the state is released and nothing is saved again.
    bool closed() const { return closed_; }

    // Takes the refresh start of the first activation (worker, "Downloading" cell, tickTimer_) to
    // run later; unset, it runs at once. The entry point defers it past the first paint.
    std::function<void(std::function<void()>)> deferRefreshStart;
    // Work the first frame does not need waits here for it: the notifier, and whatever the
    // entry point hands over.
    AfterFirstPaint& firstPaint() { return *firstPaint_; }

    // The tick's alert step: hands every due alert to the desktop.
    void checkAlerts();
    // Where alerts go; empty means the session bus. Tests set a private bus before the show.
    QString alertBusAddress;
    // Made after the first paint when alerts are on, or when they are turned on later.
    desktop::DesktopNotifier* notifier() const { return notifier_; }
    // The first paint came, or a second went by without one: alerts may go out from now on.
    bool painted() const;

    RefreshWorker* worker() { return worker_.get(); }

    // Takes `url` as the feed's address (empty: the built-in one), from the dialog or from the
    // companion: a new address is fetched from at once, and every later save writes it. False
    // when it may be no address (nothing changes).
    bool setFeedUrl(const std::string& url);

signals:
    // The close steps ran to their end (settings written, state released): the program ends.
    void closedForGood();
    // An alert could not reach the notification service and took the fallback.
    void alertFallbackTaken(const QString& title, const QString& body);
    // An autosave ended (written, failed, or found nothing to write).
    void autosaveEnded();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Waits for the settings load and reports its error.
    void awaitSettings(SettingsLoad settingsLoad);
    void tick();
    void startRefresh();
    void startWorker();
    // Runs on the UI thread after the worker finished a fetch.
    void fetchDone();
    // The save of a close or of the end of the session; an error message when it failed.
    std::optional<std::string> saveAtClose();
    // The close's last steps: the state released, the program may end.
    void finishClose();
    // Starts the autosave timer unless it would fire sooner already.
    void saveSoon(int delayMs);
    void autosave();
    void autosaveDone();
    // Joins the autosave's thread and takes over what its save learnt; with `report`, a failure
    // is recorded and the rescue copy written. True when a save ended here.
    bool finishAutosave(bool report);
    void waitForAutosave();
    // What a save on a copy of the state learnt about the file (its bytes, the copies it made).
    void takeFileKnowledge(const AppState& saved);
    // The state as the last successful save wrote it (with the note edits it holds), to see
    // whether anything changed since.
    void markSaved(const AppState& saved, std::uint64_t noteEdits);
    bool changedSinceSave() const;
    // A change other than a note's (a note waits for the pause in typing).
    bool settingsChangedSinceSave() const;
    // Writes (or refreshes) the rescue copy; its path, or nullopt with `why`.
    std::optional<std::string> writeRescue(std::string& why);
    // A save that failed with no one to ask: the rescue copy is written, and stderr says `what`
    // went wrong and where everything went.
    void rescueAndReport(const std::string& what);
    std::string fileStateText() const;
    void showError(const std::string& message);
    void ensureNotifier();
    void deliverAlert(const QString& title, const QString& body);

    AppState& state_;
    const Clock& clock_;
    const LocaleFormats& formats_;
    Prompter& prompter_;
    FeedFetch fetch_;
    // Children of the window, made before anything that uses them.
    DayView* dayView_ = nullptr;
    WindowChrome* chrome_ = nullptr;
    QTimer* tickTimer_ = nullptr;
    std::unique_ptr<RefreshWorker> worker_;
    bool activated_ = false;
    bool closing_ = false;
    bool closed_ = false;
    AlertWatch alertWatch_;
    AfterFirstPaint* firstPaint_ = nullptr;
    desktop::DesktopNotifier* notifier_ = nullptr;

    QTimer* autosaveTimer_ = nullptr;
    std::thread saveThread_;
    // The copy of the state the running autosave writes, and its result, read after the join.
    std::shared_ptr<AppState> autosaveSnapshot_;
    std::uint64_t autosaveNoteEdits_ = 0;
    std::optional<std::string> autosaveError_;
    std::shared_ptr<std::atomic<bool>> autosaveFinished_;
    bool saveRunning_ = false;
    bool savePending_ = false;
    SaveMark savedMark_;
    std::optional<LocalTime> failingSince_;
    std::string lastSaveError_;
    std::string rescueFile_;
};

} // namespace pellory::ui
