#include "ui/main_window.h"

#include "desktop/notifier.h"
#include "feed/refresh_worker.h"
#include "model/local_time.h"
#include "persistence/feed_url_edit.h"
#include "persistence/settings_file.h"
#include "persistence/settings_table.h"
#include "ui/accessibility.h"
#include "ui/after_first_paint.h"
#include "ui/day_view.h"
#include "ui/look/app_icon.h"
#include "ui/look/theme.h"
#include "ui/prompter.h"
#include "ui/window_chrome.h"
#include "ui/window_geometry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <mutex>
#include <thread>

namespace pellory::ui {

namespace {
// Notification services show an application icon at up to 48 pixels.
constexpr int kNotificationIconSize = 48;

constexpr int kMaxSize = 2000;

QString caption() {
    return QString::fromUtf8(kAppTitle);
}

// A typed note reaches the disk this long after the last key.
constexpr int kTypingPauseMs = 2000;
// While saves fail (a full disk), a changed setting is tried again this often, not every tick.
constexpr int kRetryAfterFailureMs = 10000;

void printToStderr(const std::string& text) {
    std::fprintf(stderr, "Pellory: %s\n", text.c_str());
}

// The window whose state an exit without a close must still save (MainWindow::saveAtExit), from
// its first activation until its close. std::atexit takes a plain function: this pointer is the
// only way from there to the window.
std::atomic<MainWindow*> gWindowAtExit{nullptr};
std::once_flag gExitHandlerRegistered;

extern "C" void saveWindowAtExit() {
    if (MainWindow* window = gWindowAtExit.exchange(nullptr))
        window->saveAtExit();
}

void disarmExitSave(MainWindow* window) {
    MainWindow* armed = window;
    gWindowAtExit.compare_exchange_strong(armed, nullptr);
}
} // namespace

MainWindow::MainWindow(AppState& state, const Clock& clock, const LocaleFormats& formats,
                       FeedFetch fetch, Prompter& prompter, SettingsLoad settingsLoad,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), state_(state), clock_(clock),
      formats_(formats), prompter_(prompter), fetch_(std::move(fetch)) {
    installAccessibleInterfaces();
    setFont(tahoma(13, false));
    // The window never gets smaller than the size its controls' places are given for.
    resize(kMainWindowGeometry.designSize);
    setMinimumSize(kMainWindowGeometry.designSize);
    setMaximumSize(kMaxSize, kMaxSize);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    dayView_ = new DayView(*this, state_, clock_, formats_);
    dayView_->workerState = [this](FeedState& feed) {
        if (!worker_)
            return;
        feed.fetching = worker_->busy();
        feed.lastError = worker_->lastError();
        feed.nextTry = worker_->nextTry();
    };

    tickTimer_ = new QTimer(this);
    tickTimer_->setObjectName(QStringLiteral("tickTimer"));
    tickTimer_->setInterval(1000);
    connect(tickTimer_, &QTimer::timeout, this, [this] { tick(); });

    chrome_ = new WindowChrome(*this, state_, prompter_, *dayView_);
    connect(tickTimer_, &QTimer::timeout, chrome_, &WindowChrome::checkTray);
    connect(chrome_, &WindowChrome::feedUrlChosen, this,
            [this](const std::string& url) { setFeedUrl(url); });
    connect(chrome_, &WindowChrome::alertsTurnedOn, this, [this] {
        // Turning alerts on once the window is up: the bus is wanted now.
        if (painted())
            ensureNotifier();
    });

    autosaveTimer_ = new QTimer(this);
    autosaveTimer_->setObjectName(QStringLiteral("autosaveTimer"));
    autosaveTimer_->setSingleShot(true);
    connect(autosaveTimer_, &QTimer::timeout, this, [this] { autosave(); });
    connect(dayView_, &DayView::noteChanged, this, [this] {
        if (activated_)
            autosaveTimer_->start(kTypingPauseMs);
    });
    connect(dayView_, &DayView::dayChanged, this, [this] {
        if (activated_)
            saveSoon(0);
    });
    dayView_->fileState = [this] { return fileStateText(); };

    awaitSettings(std::move(settingsLoad));
    markSaved(state_, dayView_->noteEdits());
    // Made once the settings are read, so that an error box at start does not use up its wait.
    firstPaint_ = new AfterFirstPaint(*this);
    // Whether a save would give the file back byte for byte takes a rendering of the whole
    // file: settled as the first thing after the window is on the screen. A change that comes
    // sooner costs no more than a copy of the file at the first save.
    firstPaint_->then([this] { checkFileForm(state_, formats_); });
}

bool MainWindow::painted() const {
    return firstPaint_ && firstPaint_->passed();
}

MainWindow::~MainWindow() {
    disarmExitSave(this);
    // A window destroyed without a close still must not leave a fetch or a save running
    // against it.
    worker_.reset();
    if (saveThread_.joinable())
        saveThread_.join();
}

MainWindow::SettingsLoad MainWindow::startSettingsLoad(AppState& state, LocaleFormats& formats,
                                                       const std::string& currentDir) {
    // The read uses no locale-dependent C library call, so the toolkit may set the locale
    // meanwhile. ICU's date pattern generator, where the locale needs it, runs here too: nothing
    // reads the formats before the window awaits this load.
    return std::async(std::launch::async, [&state, &formats, currentDir] {
        formats.takeCldrDate();
        applyPathRule(state, currentDir);
        state.notesList.clear();
        state.newsList.clear();
        return loadSettings(state, formats, FormCheck::later);
    });
}

void MainWindow::showError(const std::string& message) {
    prompter_.showMessage(this, BoxKind::Error, caption(), QString::fromStdString(message));
}

void MainWindow::awaitSettings(SettingsLoad settingsLoad) {
    // The title names the taskbar button; error boxes are captioned with it explicitly. No
    // application display name: the window system would append it to every other title.
    setWindowTitle(caption());
    dayView_->setInfoText(caption());
    std::optional<std::string> error;
    try {
        error = settingsLoad.get();
    } catch (const std::exception& e) {
        error = std::string(e.what());
    }
    if (error)
        showError(*error);
}

void MainWindow::activateOnce() {
    // The toolkit reports activation at every return to the window; a second run would empty
    // the editor before its text is committed and start a second worker.
    if (activated_)
        return;
    activated_ = true;
    dayView_->showToday();
    dayView_->commitEveryChange();
    // Registered once the application object exists, so that this handler runs before the
    // toolkit's own: when the toolkit calls exit() (the display is gone) the state is saved.
    std::call_once(gExitHandlerRegistered, [] { std::atexit(saveWindowAtExit); });
    gWindowAtExit = this;
    const auto afterFirstFrame = [this] {
        startRefresh();
        // Making the notification-area icon asks the session bus for a notification host,
        // which the first frame need not wait for.
        if (!closed_)
            chrome_->trayIcon();
    };
    if (deferRefreshStart)
        deferRefreshStart(afterFirstFrame);
    else
        afterFirstFrame();
    // Anything that may wait on other processes (the session bus) comes after the window is on
    // the screen.
    firstPaint_->then([this] {
        if (state_.alertImpacts != kAlertsOff && !closed_)
            ensureNotifier();
    });
}

void MainWindow::startRefresh() {
    // A close that came first has released the state the worker would use.
    if (closed_)
        return;
    startWorker();
    if (!worker_)
        return;
    // An address handed over before the worker existed is fetched at once too.
    if (state_.feedUrlChosen)
        worker_->addressChanged();
    if (state_.newsList.empty())
        dayView_->showDownloading();
    tickTimer_->start();
}

void MainWindow::startWorker() {
    try {
        // The fetch runs on the worker's thread; its result is merged here, on the UI thread.
        worker_ = std::make_unique<RefreshWorker>(state_, fetch_, formats_, clock_, [this] {
            QMetaObject::invokeMethod(this, &MainWindow::fetchDone, Qt::QueuedConnection);
        });
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void MainWindow::fetchDone() {
    // A result that arrives after the close finds no worker and is dropped.
    if (!worker_)
        return;
    try {
        worker_->collectFetch([this](bool keepTop) { dayView_->fillNewsGrid(keepTop); });
    } catch (const std::exception& e) {
        showError(e.what());
    }
    if (settingsChangedSinceSave())
        saveSoon(0);
}

bool MainWindow::setFeedUrl(const std::string& url) {
    if (!url.empty() && !acceptableFeedUrl(url))
        return false;
    if (closed_)
        return false;
    const bool changed = url != state_.feedUrl;
    state_.feedUrl = url;
    state_.feedUrlChosen = true;
    if (!changed)
        return true;
    if (worker_) {
        worker_->addressChanged();
        try {
            worker_->timerTick();
        } catch (const std::exception& e) {
            showError(e.what());
        }
    }
    dayView_->refreshView();
    return true;
}

void MainWindow::tick() {
    dayView_->refreshView();
    checkAlerts();
    // A changed option, the alerts menu, the pin or a fetch taken: on disk within seconds.
    if (!autosaveTimer_->isActive() && settingsChangedSinceSave())
        saveSoon(failingSince_ ? kRetryAfterFailureMs : 0);
    if (!worker_)
        return;
    try {
        worker_->timerTick();
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

std::optional<std::string> MainWindow::saveAtClose() {
    try {
        return saveSettings(state_, formats_);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

bool MainWindow::closeAndSave() {
    if (closed_)
        return true;
    // A close requested while the error box of a failed save is open waits for that box.
    if (closing_)
        return false;
    closing_ = true;
    dayView_->showDay();
    waitForAutosave();
    if (const auto error = saveAtClose()) {
        std::string why;
        const auto rescue = writeRescue(why);
        const std::string rescueText =
            rescue ? "Your notes and settings were written to " + *rescue + "."
                   : "They could not be written to a rescue file either: " + why + ".";
        if (state_.settingsUnreadable) {
            // That file is never overwritten (the save refused and said so); the close goes on.
            showError(*error + "\n\n" + rescueText);
        } else {
            // Everything stays in memory unless the user chooses to quit.
            const QString text = QString::fromStdString(
                *error + "\n\n" + rescueText +
                (rescue ? " Quit now, or keep Pellory open and close it again to retry."
                        : " Quitting now loses the changes of this session."));
            if (!prompter_.offerQuit(this, caption(), text)) {
                closing_ = false;
                return false;
            }
        }
    }
    finishClose();
    return true;
}

void MainWindow::finishClose() {
    disarmExitSave(this);
    autosaveTimer_->stop();
    state_.notesList.clear();
    state_.newsList.clear();
    worker_.reset();
    tickTimer_->stop();
    closing_ = false;
    closed_ = true;
    emit closedForGood();
}

bool MainWindow::commitAndSave() {
    if (closed_ || closing_ || state_.settingsUnreadable)
        return closed_;
    // Commit without a day change, so that a session end that is cancelled leaves the view as
    // it was.
    dayView_->commitNote();
    waitForAutosave();
    if (const auto error = saveAtClose()) {
        rescueAndReport(*error);
        return false;
    }
    markSaved(state_, dayView_->noteEdits());
    return true;
}

desktop::SessionEnd::Window MainWindow::asEndedBySession() {
    return {[this] { commitAndSave(); }, [this] { return closed(); },
            [this](const std::function<bool()>& furtherSignal) {
                return closeUnattended(furtherSignal);
            },
            // The toolkit replaces its native window now and then (at the first show, for one),
            // and only the platform window knows the current one.
            [this]() -> WId {
                const QWindow* handle = windowHandle();
                return handle && handle->handle() ? handle->winId() : 0;
            }};
}

int MainWindow::closeUnattended(const std::function<bool()>& furtherSignal) {
    if (closed_)
        return 0;
    dayView_->commitNote();
    const auto began = std::chrono::steady_clock::now();
    const auto mayGiveWay = [&] {
        return furtherSignal &&
               std::chrono::steady_clock::now() - began >=
                   std::chrono::milliseconds(kSaveGraceMs) &&
               furtherSignal();
    };
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    std::optional<std::string> error;
    bool gaveWay = false;
    if (state_.settingsUnreadable) {
        error = "the settings file " + state_.settingsPath +
                " could not be read at start and was left untouched";
    } else {
        // The save runs on a thread of its own, so that a further signal can still be heard
        // while it hangs.
        autosaveTimer_->stop();
        while (autosaveFinished_ && !*autosaveFinished_ && !(gaveWay = mayGiveWay()))
            pause();
        if (!gaveWay) {
            finishAutosave(false);
            auto snapshot = std::make_shared<AppState>(state_);
            auto result = std::make_shared<std::optional<std::string>>();
            auto done = std::make_shared<std::atomic<bool>>(false);
            std::thread saver([snapshot, result, done, &formats = formats_] {
                try {
                    *result = saveSettings(*snapshot, formats);
                } catch (const std::exception& e) {
                    *result = std::string(e.what());
                }
                *done = true;
            });
            while (!*done && !(gaveWay = mayGiveWay()))
                pause();
            if (gaveWay) {
                saver.detach();
            } else {
                saver.join();
                takeFileKnowledge(*snapshot);
                error = *result;
            }
        }
    }
    if (gaveWay) {
        rescueAndReport("the save to " + state_.settingsPath + " did not finish within " +
                        std::to_string(kSaveGraceMs / 1000) + " seconds and another signal came");
        std::fflush(stderr);
        // The thread stuck on the file can be neither joined nor stopped.
        std::_Exit(1);
    }
    int status = 0;
    if (error) {
        rescueAndReport(*error);
        status = 1;
    }
    finishClose();
    return status;
}

void MainWindow::saveAtExit() {
    if (closed_ || !activated_)
        return;
    const std::string what = "the window ended without a close (its display connection was lost, "
                             "or the window system ended it)";
    // The autosave's thread may be writing the same file from its own copy.
    finishAutosave(false);
    if (!changedSinceSave()) {
        printToStderr(what + "; nothing had changed since the last save to " + state_.settingsPath);
        return;
    }
    std::optional<std::string> error =
        state_.settingsUnreadable
            ? std::optional<std::string>("the settings file " + state_.settingsPath +
                                         " could not be read at start and was left untouched")
            : saveAtClose();
    if (!error) {
        markSaved(state_, dayView_->noteEdits());
        printToStderr(what + "; notes and settings were saved to " + state_.settingsPath);
        return;
    }
    rescueAndReport(what + "; " + *error);
}

void MainWindow::saveSoon(int delayMs) {
    if (state_.settingsUnreadable || closed_)
        return;
    if (!autosaveTimer_->isActive() || autosaveTimer_->remainingTime() > delayMs)
        autosaveTimer_->start(delayMs);
}

void MainWindow::markSaved(const AppState& saved, std::uint64_t noteEdits) {
    savedMark_ = saveMark(saved, noteEdits);
}

bool MainWindow::changedSinceSave() const {
    return saveMark(state_, dayView_->noteEdits()) != savedMark_;
}

bool MainWindow::settingsChangedSinceSave() const {
    return saveMark(state_, savedMark_.noteEdits) != savedMark_;
}

void MainWindow::autosave() {
    if (closed_ || closing_ || state_.settingsUnreadable || !activated_)
        return;
    if (saveRunning_) {
        savePending_ = true;
        return;
    }
    dayView_->commitNote();
    if (!changedSinceSave()) {
        emit autosaveEnded();
        return;
    }
    // The save works on a copy, so the window goes on while the disk is busy; a copy of the
    // largest cache costs this thread about a millisecond (bench_settings prints the figure).
    auto snapshot = std::make_shared<AppState>(state_);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    autosaveSnapshot_ = snapshot;
    autosaveNoteEdits_ = dayView_->noteEdits();
    autosaveError_.reset();
    autosaveFinished_ = finished;
    saveRunning_ = true;
    saveThread_ = std::thread([this, snapshot, finished] {
        std::optional<std::string> error;
        try {
            error = saveSettings(*snapshot, formats_);
        } catch (const std::exception& e) {
            error = std::string(e.what());
        }
        // Read only after the join.
        autosaveError_ = std::move(error);
        *finished = true;
        QMetaObject::invokeMethod(
            this, [this] { autosaveDone(); }, Qt::QueuedConnection);
    });
}

bool MainWindow::finishAutosave(bool report) {
    if (saveThread_.joinable())
        saveThread_.join();
    saveRunning_ = false;
    autosaveFinished_.reset();
    const std::shared_ptr<AppState> saved = std::move(autosaveSnapshot_);
    autosaveSnapshot_.reset();
    if (!saved)
        return false;
    // Also after a failure: a copy the save kept before it failed is kept.
    takeFileKnowledge(*saved);
    if (!autosaveError_) {
        markSaved(*saved, autosaveNoteEdits_);
        failingSince_.reset();
        lastSaveError_.clear();
    } else if (report) {
        if (!failingSince_)
            failingSince_ = clock_.now();
        lastSaveError_ = *autosaveError_;
        std::string why;
        writeRescue(why);
    }
    return true;
}

void MainWindow::autosaveDone() {
    // A close or the end of the session may have taken this save's result already.
    if (!finishAutosave(!closed_) || closed_)
        return;
    emit autosaveEnded();
    if (savePending_) {
        savePending_ = false;
        saveSoon(0);
    }
}

void MainWindow::waitForAutosave() {
    autosaveTimer_->stop();
    finishAutosave(false);
    savePending_ = false;
}

void MainWindow::takeFileKnowledge(const AppState& saved) {
    state_.fileText = saved.fileText;
    state_.fileTextKept = saved.fileTextKept;
    state_.fileFormOpen = saved.fileFormOpen;
    state_.copiesMade = saved.copiesMade;
    state_.outsideChanges = saved.outsideChanges;
}

void MainWindow::rescueAndReport(const std::string& what) {
    std::string why;
    const auto rescue = writeRescue(why);
    printToStderr(what);
    printToStderr(rescue ? "everything was written to " + *rescue
                         : "the rescue copy could not be written either: " + why);
}

std::optional<std::string> MainWindow::writeRescue(std::string& why) {
    const auto path =
        writeRescueFile(state_, formats_, rescuePlaces, std::time(nullptr), rescueFile_, why);
    if (path)
        rescueFile_ = *path;
    return path;
}

std::string MainWindow::fileStateText() const {
    std::string text = unreadLinesText(state_);
    if (failingSince_) {
        if (!text.empty())
            text += "\n";
        text +=
            "Saving fails since " + formats_.formatDateTime(*failingSince_) + ": " + lastSaveError_;
        text += rescueFile_.empty() ? " No rescue copy could be written."
                                    : " A rescue copy is in " + rescueFile_ + ".";
    }
    return text;
}

void MainWindow::ensureNotifier() {
    if (!notifier_)
        notifier_ = new desktop::DesktopNotifier(appIconImage(kNotificationIconSize),
                                                 alertBusAddress, this);
    notifier_->connectBus();
}

void MainWindow::checkAlerts() {
    if (!painted() || closed_)
        return;
    const std::int64_t nowMs = clock_.utcMs();
    const bool atStart = !alertWatch_.started();
    const auto due = alertWatch_.due(state_, nowMs);
    for (const AlertNotice& notice : alertNotices(due, atStart, nowMs, formats_))
        deliverAlert(QString::fromStdString(notice.summary), QString::fromStdString(notice.body));
}

void MainWindow::deliverAlert(const QString& title, const QString& body) {
    ensureNotifier();
    notifier_->notify(title, body, [this, title, body] {
        chrome_->showTrayMessage(title, body);
        emit alertFallbackTaken(title, body);
    });
    QApplication::alert(this);
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activateOnce();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    chrome_->placeButtons();
    QWidget::resizeEvent(event);
    dayView_->placeControls(size());
    dayView_->refreshView();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeAndSave())
        event->accept();
    else
        event->ignore();
}

void MainWindow::showEvent(QShowEvent* event) {
    chrome_->windowShown();
    QWidget::showEvent(event);
    // Some platforms (offscreen, X without a window manager) never activate the window; the
    // first activation's steps then run right after the show.
    if (!activated_)
        QMetaObject::invokeMethod(this, &MainWindow::activateOnce, Qt::QueuedConnection);
}

} // namespace pellory::ui
