#pragma once
// The main window. Its code is split by concern:
//   main_window.cpp    construction and layout of the controls
//   day_view.cpp       calClick, ltodayClick, shownews, updateview, grid and note hover
//   lifecycle.cpp      FormCreate, FormActivate, FormResize, FormClose, end of the session
//   frame_commands.cpp the borderless frame: resize zones, dragging, speed buttons, menu, tray,
//                      About box, shortcuts, options dialog opening
//   alert_commands.cpp the Alerts submenu, alerts handed to the desktop, the grid's tooltips

#include "model/alerts.h"
#include "model/app_state.h"
#include "model/clock.h"
#include "model/locale_formats.h"

#include <QWidget>

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCalendarWidget;
class QFrame;
class QPainter;
class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class QSystemTrayIcon;
class QTimer;
class QToolButton;

namespace pellory {
class FeedTransport;
class TUThread;
} // namespace pellory

namespace pellory::ui {

class DesktopNotifier;
class NewsGrid;
class NoteEditorAdapter;
class Prompter;
class TfrmOptions;
class WindowFrame;

class TfrmMain : public QWidget {
    Q_OBJECT

public:
    // Runs FormCreate (path rule from `currentDir`, loadconfig) before it returns.
    TfrmMain(AppState& state, const Clock& clock, const LocaleFormats& formats,
             FeedTransport& transport, Prompter& prompter, const std::string& currentDir,
             QWidget* parent = nullptr);
    // The same with the settings file already being read (startSettingsLoad), so that the
    // entry point can overlap the read with the toolkit's start.
    using SettingsLoad = std::future<std::optional<std::string>>;
    TfrmMain(AppState& state, const Clock& clock, const LocaleFormats& formats,
             FeedTransport& transport, Prompter& prompter, SettingsLoad settingsLoad,
             QWidget* parent = nullptr);
    // FormCreate's path rule, emptied lists and loadconfig on a worker thread; the result is
    // loadconfig's error message. Nothing else may touch `state` until the window is made.
    static SettingsLoad startSettingsLoad(AppState& state, const LocaleFormats& formats,
                                          const std::string& currentDir);
    ~TfrmMain() override;

    // The options dialog is created after the main window and handed over here.
    void setOptionsDialog(TfrmOptions* dialog) { frmOptions = dialog; }

    // Day view.
    void calClick();
    void ltodayClick();
    void shownews(bool keepTop);
    void updateview();

    // Lifecycle.
    void FormActivate(); // runs its steps once per process, however often it is called
    // The close steps; returns false when the save failed and the window stays open.
    bool FormClose();
    bool activated() const { return activated_; }
    // Commits the note and writes the settings file without closing (end of the desktop
    // session); returns false and shows the error when the save failed.
    bool commitAndSave();
    // True once FormClose has run to its end: the state is released and nothing is saved again.
    bool closed() const { return closed_; }

    // The calendar's date, date part only.
    TDateTime calendarDate() const;
    // Owner drawing of one grid cell.
    void gnewsDrawCell(QPainter& canvas, int col, int row, const QRect& rect);

    // Frame and commands.
    void bminimizeClick();
    void bontopClick();
    void bmenuClick();
    void tiClick();
    void poptionsClick();
    void paboutClick();
    void pexitClick();
    void linfoClick();
    // Ctrl+Left/Right, Alt+A/P/X; returns true when the key was handled.
    bool FormShortCut(int key, Qt::KeyboardModifiers modifiers);
    // Where the popup menu opens for the menu button (global coordinates).
    QPoint menuPosition() const;
    // The text of the About box.
    static QString aboutText();
    // -- frame (frame_commands.cpp) --
    // Whether the desktop has a notification area; tests replace it.
    std::function<bool()> trayAvailable;
    // Takes the refresh start of the first activation (worker, "Downloading" cell, timer) to run
    // later; unset, it runs at once. The entry point defers it past the first paint.
    std::function<void(std::function<void()>)> deferRefreshStart;
    WindowFrame* frame() const { return frame_.get(); }
    // -- end frame --

    // Alerts and tooltips (alert_commands.cpp).
    // The tooltip of a grid row: the event's title, impact and time to go; on the status row
    // the feed's state. Empty where the grid has no row.
    QString rowToolTip(int row) const;
    // The tick's alert step: hands every due alert to the desktop.
    void checkAlerts();
    // Where alerts go; empty means the session bus. Tests set a private bus before the show.
    QString alertBusAddress;
    // Made after the first paint when alerts are on, or when they are turned on later.
    DesktopNotifier* notifier() const { return notifier_; }
    bool painted() const { return painted_; }

    AppState& state() { return state_; }
    const Clock& clock() const { return clock_; }
    const LocaleFormats& formats() const { return formats_; }
    Prompter& prompter() { return prompter_; }
    TUThread* worker() { return UThread.get(); }

    // Controls, public for the tests and the frame code.
    QLabel* ltoday = nullptr;
    QLabel* lnews = nullptr;
    QFrame* calp = nullptr;
    QCalendarWidget* cal = nullptr;
    NewsGrid* gnews = nullptr;
    QLabel* linfo = nullptr;
    QLabel* lnotes = nullptr;
    QFrame* notep = nullptr;
    QPlainTextEdit* note = nullptr;
    QTimer* timer = nullptr;

    QToolButton* bminimize = nullptr;
    QToolButton* bontop = nullptr;
    QToolButton* bmenu = nullptr;
    QMenu* pm = nullptr;
    QAction* poptions = nullptr;
    QAction* pabout = nullptr;
    QAction* pexit = nullptr;
    QMenu* palerts = nullptr;
    QAction* palertsOff = nullptr;
    QAction* palertsHigh = nullptr;
    QAction* palertsHighMedium = nullptr;
    std::array<QAction*, 4> palertMinutes{}; // 1, 5, 15 and 30 minutes before
    QSystemTrayIcon* ti = nullptr;
    TfrmOptions* frmOptions = nullptr;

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
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildControls(); // main_window.cpp
    void buildFrame();    // frame_commands.cpp: buttons, menu, tray icon, frame behaviour
    // Waits for the settings load and reports its error; buildControls and buildFrame run
    // while it reads, so they must not touch the state.
    void FormCreate(SettingsLoad settingsLoad);
    void FormResize();
    void timerOnTimer();
    void startRefresh();
    void startWorker();
    void layoutControls();
    void setLabelText(QLabel* label, const QString& text);
    void centreLabels();
    void updateInfoCursor();
    // Runs on the UI thread after the worker finished a fetch.
    void fetchDone();
    // The save of a close or of the end of the session; an error message when it failed.
    std::optional<std::string> saveSettings();
    // Frame hooks used by the shared event handlers above (frame_commands.cpp).
    bool frameEventFilter(QObject* watched, QEvent* event);
    bool frameMousePress(QMouseEvent* event);
    bool frameMouseMove(QMouseEvent* event);
    bool frameMouseRelease(QMouseEvent* event);
    // Alerts (alert_commands.cpp).
    void buildAlertsMenu();
    void syncAlertsMenu();
    void afterFirstPaint();
    void ensureNotifier();
    void deliverAlert(const QString& title, const QString& body);

    AppState& state_;
    const Clock& clock_;
    const LocaleFormats& formats_;
    FeedTransport& transport_;
    Prompter& prompter_;
    std::unique_ptr<NoteEditorAdapter> noteEditor_;
    std::unique_ptr<TUThread> UThread;
    std::unique_ptr<WindowFrame> frame_;
    bool activated_ = false;
    bool closing_ = false;
    bool closed_ = false;
    bool infoHasHint_ = false;
    bool ltodayPressed_ = false;
    AlertWatch alertWatch_;
    bool painted_ = false;
    DesktopNotifier* notifier_ = nullptr;
    // The NewsList position of each event row of the grid.
    std::vector<std::size_t> rowEvents_;
};

} // namespace pellory::ui
