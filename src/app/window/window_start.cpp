#include "app/window/window_start.h"

#include "app/window/start_decision.h"

#include "desktop/activation.h"
#include "desktop/session_end.h"
#include "desktop/single_instance.h"
#include "desktop/toolkit_platform.h"
#include "feed/child_fetch.h"
#include "model/app_state.h"
#include "model/clock.h"
#include "model/locale_formats.h"
#include "persistence/settings_lock.h"
#include "ui/after_first_paint.h"
#include "ui/look/centring.h"
#include "ui/look/theme.h"
#include "ui/main_window.h"
#include "ui/prompter.h"
#include "ui/window_chrome.h"

#include <QApplication>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pellory::app {

using namespace desktop;
using namespace ui;

namespace {

// Centred on the primary screen, but never beyond the desktop's left or top edge.
void showCentred(QWidget& window) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        window.move(
            centredPosition(screen->geometry(), window.size(), screen->availableGeometry()));
    }
    window.show();
}

// Says why this start ends in a box too, when there is a screen to show it on.
void showRefusal(int argc, char** argv, const std::string& text) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    int toolkitArgc = argc > 0 ? 1 : 0;
    char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication app(toolkitArgc, toolkitArgv);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    Prompter().showMessage(nullptr, BoxKind::Error, QString::fromUtf8(kAppTitle),
                           QString::fromStdString(text));
}

std::string currentDirectory() {
    std::error_code ec;
    const auto dir = std::filesystem::current_path(ec);
    return ec ? std::string(".") : dir.string();
}

// A start that runs holds the file's lock when one can be had.
struct Start {
    StartDecision decision;
    std::optional<SettingsLock> lock;
};

// How long a start waits for a holder of the lock that no window answers for: a window that
// starts at this same moment (it answers once its toolkit runs) or the companion changing the
// file.
constexpr std::chrono::milliseconds kStartingWindowWait{2000};
// Another user's window cannot be asked: only a short hold (their companion) is waited out.
constexpr std::chrono::milliseconds kOtherUsersHoldWait{1000};
constexpr std::chrono::milliseconds kLockRetry{50};

// Asks this user's window first, before the lock is taken, so that no start waits on the socket
// while it holds the lock. A window of the previous release, which holds no lock file, is found
// here too. A running window answers at once: no wait at all.
Start prepareStart(const std::string& iniPath) {
    using Clock = std::chrono::steady_clock;
    StartFacts facts;
    facts.iniPath = iniPath;
    facts.ownUid = ::geteuid();
    facts.reach = askRunningWindow(iniPath, {instance::Command::raise, startTokens()});
    if (facts.reach.reached == Reached::answered)
        return {decideStart(facts), std::nullopt};
    const auto begin = Clock::now();
    const auto until = begin + kStartingWindowWait;
    SettingsLock lock = SettingsLock::tryLock(iniPath);
    const auto ours = [&lock, &facts] { return lock.holder()->uid == facts.ownUid; };
    // A window that took the request but kept silent is not waited for.
    while (lock.state() == SettingsLock::State::Busy && facts.reach.reached != Reached::silent &&
           Clock::now() + kLockRetry < (ours() ? until : begin + kOtherUsersHoldWait)) {
        std::this_thread::sleep_for(kLockRetry);
        if (ours()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            facts.reach = askRunningWindow(iniPath, {instance::Command::raise, startTokens()},
                                           std::max(left, kLockRetry));
            if (facts.reach.reached == Reached::answered)
                return {decideStart(facts), std::nullopt};
        }
        lock = SettingsLock::tryLock(iniPath);
    }
    facts.lock = lock.state();
    facts.holder = lock.holder();
    facts.lockPath = lock.path();
    facts.lockReason = lock.reason();
    Start start{decideStart(facts), std::nullopt};
    if (!start.decision.exitStatus)
        start.lock = std::move(lock);
    return start;
}

} // namespace

int runApplication(int argc, char** argv, const StartHooks& hooks) {
    std::setlocale(LC_ALL, "");
    // Completed from CLDR by the settings load where the C library's date names a month.
    LocaleFormats formats = LocaleFormats::fromCLocale();
    AppState state;
    SystemClock clock;
    Prompter prompter;
    const std::string dir = currentDirectory();
    const std::string iniPath = dir + "/" + kIniName;
    Start start = prepareStart(iniPath);
    const StartDecision& decision = start.decision;
    if (decision.exitStatus) {
        if (!decision.message.empty()) {
            std::fprintf(stderr, "%s\n", decision.message.c_str());
            if (*decision.exitStatus != 0)
                showRefusal(argc, argv, decision.message);
        }
        return *decision.exitStatus;
    }
    if (!decision.message.empty())
        std::fprintf(stderr, "%s\n", decision.message.c_str());
    SettingsLock lock = std::move(*start.lock);
    state.settingsLocked = lock.held();
    SingleInstance instance(iniPath);
    // The settings file is read while the toolkit starts and the window is built.
    auto settingsLoad = MainWindow::startSettingsLoad(state, formats, dir);

    // The program reads no command line: the toolkit sees the program's name, and the platform
    // list that prefers X11 unless the user chose one.
    std::vector<std::string> toolkitArgs =
        toolkitArguments(argc > 0 ? argv[0] : nullptr, std::getenv("QT_QPA_PLATFORM"));
    std::vector<char*> toolkitArgv;
    for (std::string& arg : toolkitArgs)
        toolkitArgv.push_back(arg.data());
    int toolkitArgc = static_cast<int>(toolkitArgv.size());
    toolkitArgv.push_back(nullptr);
    QApplication app(toolkitArgc, toolkitArgv.data());
    QApplication::setApplicationName(QStringLiteral("Pellory"));
    // Lets the desktop match the window to its entry and icon (the Wayland app id).
    QGuiApplication::setDesktopFileName(QStringLiteral(PELLORY_APP_ID));
    setUpTypefaces();

    // The fetch runs in the companion beside this program, in a process of its own: libcurl,
    // libxml2 and the feed never enter this one.
    MainWindow mainWindow(state, clock, formats, childProcessFetch(companionBesideThisProgram()),
                          prompter, std::move(settingsLoad));
    // What the first frame does not show waits until it is painted: the refresh worker and the
    // timer (the first tick, and so the first fetch, still comes a second after the start),
    // and the options dialog.
    AfterFirstPaint& afterPaint = mainWindow.firstPaint();
    mainWindow.deferRefreshStart = [&afterPaint](std::function<void()> step) {
        afterPaint.then(std::move(step));
    };
    // Closing the main window ends the program, also when it closes hidden in the tray.
    // A signal or the session's end that could not save ends with status 1, whichever of the
    // two requests to end the event loop comes last.
    int endStatus = 0;
    QObject::connect(
        &mainWindow, &MainWindow::closedForGood, &app,
        [&endStatus] { QCoreApplication::exit(endStatus); }, Qt::QueuedConnection);
    // Signals and the end of the desktop session save like the Exit command, without a box.
    SessionEnd sessionEnd(mainWindow.asEndedBySession(), [&endStatus](int status) {
        endStatus = status;
        QCoreApplication::exit(status);
    });
    showCentred(mainWindow);
    instance.listen([&mainWindow](const instance::Request& request) {
        switch (request.command) {
        case instance::Command::raise:
            return bringForward(mainWindow.winId(), request.lines,
                                [&mainWindow] { mainWindow.chrome().restoreFromTray(); })
                       ? instance::Answer::broughtForward
                       : instance::Answer::mayBeRefused;
        case instance::Command::feedUrl: {
            // The socket is input like any other: the address is checked here again.
            const auto url = instance::requestedUrl(request);
            return url && mainWindow.setFeedUrl(*url) ? instance::Answer::feedUrlTaken
                                                      : instance::Answer::feedUrlRefused;
        }
        }
        return instance::Answer::unknownCommand;
    });

    // The options dialog is made hidden after the first paint, and shown only modally.
    afterPaint.then([&mainWindow] { mainWindow.chrome().optionsDialog(); });

    if (hooks.afterShow)
        hooks.afterShow(mainWindow);
    const int loopStatus = app.exec();
    return endStatus != 0 ? endStatus : loopStatus;
}

} // namespace pellory::app
