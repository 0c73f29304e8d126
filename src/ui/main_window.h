#pragma once
// The main window: a day view framed by the window chrome, and the window's life around them:
// creation (settings file read), first activation (today shown, worker and timer started), the
// once-a-second tick with its alerts, resizing, and the close (note committed, settings written).

#include "feed/download.h"
#include "model/alerts.h"
#include "model/app_state.h"
#include "model/clock.h"
#include "model/locale_formats.h"

#include <QWidget>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

class QTimer;

namespace pellory {
class TUThread;
} // namespace pellory

namespace pellory::ui {

class DayView;
class DesktopNotifier;
class Prompter;
class WindowChrome;

class TfrmMain : public QWidget {
    Q_OBJECT

public:
    using SettingsLoad = std::future<std::optional<std::string>>;

    // Runs FormCreate before it returns: waits for `settingsLoad` (startSettingsLoad). The
    // controls are built while the settings are still being read. `fetch` is the refresh
    // worker's; tests hand in their stand-ins.
    TfrmMain(AppState& state, const Clock& clock, const LocaleFormats& formats, FeedFetch fetch,
             Prompter& prompter, SettingsLoad settingsLoad, QWidget* parent = nullptr);
    // FormCreate's path rule, emptied lists and loadconfig on a worker thread; the result is
    // loadconfig's error message. Nothing else may touch `state` until the window is made.
    static SettingsLoad startSettingsLoad(AppState& state, const LocaleFormats& formats,
                                          const std::string& currentDir);
    ~TfrmMain() override;

    DayView& dayView() { return *dayView_; }
    WindowChrome& chrome() { return *chrome_; }

    void FormActivate(); // runs its steps once per process, however often it is called
    // The close steps; returns false when the save failed and the window stays open.
    bool FormClose();
    bool activated() const { return activated_; }
    // Commits the note and writes the settings file without closing (end of the desktop
    // session); returns false and shows the error when the save failed.
    bool commitAndSave();
    // True once FormClose has run to its end: the state is released and nothing is saved again.
    bool closed() const { return closed_; }

    // Takes the refresh start of the first activation (worker, "Downloading" cell, timer) to run
    // later; unset, it runs at once. The entry point defers it past the first paint.
    std::function<void(std::function<void()>)> deferRefreshStart;

    // The tick's alert step: hands every due alert to the desktop.
    void checkAlerts();
    // Where alerts go; empty means the session bus. Tests set a private bus before the show.
    QString alertBusAddress;
    // Made after the first paint when alerts are on, or when they are turned on later.
    DesktopNotifier* notifier() const { return notifier_; }
    bool painted() const { return painted_; }

    TUThread* worker() { return UThread.get(); }

signals:
    // The close steps ran to their end (settings written, state released): the program ends.
    void closedForGood();
    // An alert could not reach the notification service and took the fallback.
    void alertFallbackTaken(const QString& title, const QString& body);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Waits for the settings load and reports its error.
    void FormCreate(SettingsLoad settingsLoad);
    void FormResize();
    void timerOnTimer();
    void startRefresh();
    void startWorker();
    // Runs on the UI thread after the worker finished a fetch.
    void fetchDone();
    // The save of a close or of the end of the session; an error message when it failed.
    std::optional<std::string> saveSettings();
    void showError(const std::string& message);
    void afterFirstPaint();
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
    QTimer* timer = nullptr;
    std::unique_ptr<TUThread> UThread;
    bool activated_ = false;
    bool closing_ = false;
    bool closed_ = false;
    AlertWatch alertWatch_;
    bool painted_ = false;
    DesktopNotifier* notifier_ = nullptr;
};

} // namespace pellory::ui
