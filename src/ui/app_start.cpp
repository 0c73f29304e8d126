#include "ui/app_start.h"

#include "feed/child_fetch.h"
#include "model/app_state.h"
#include "model/clock.h"
#include "model/locale_formats.h"
#include "persistence/settings_lock.h"
#include "ui/after_first_paint.h"
#include "ui/centring.h"
#include "ui/main_window.h"
#include "ui/platform_choice.h"
#include "ui/prompter.h"
#include "ui/session_end.h"
#include "ui/single_instance.h"
#include "ui/theme.h"
#include "ui/window_chrome.h"

#include <QApplication>
#include <QScreen>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace pellory::ui {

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

} // namespace

int runApplication(int argc, char** argv, const StartHooks& hooks) {
    std::setlocale(LC_ALL, "");
    // Completed from CLDR by the settings load where the C library's date names a month.
    LocaleFormats formats = LocaleFormats::fromCLocale();
    AppState state;
    SystemClock clock;
    Prompter prompter;
    const std::string dir = currentDirectory();
    // One window per settings file, for every user: the lock decides who runs; the socket
    // brings this user's running window to the front.
    const std::string iniPath = dir + "/" + kIniName;
    SettingsLock lock = SettingsLock::lock(iniPath, std::chrono::seconds(2));
    std::optional<std::string> refusal;
    if (lock.state() == SettingsLock::State::Unsupported) {
        std::fprintf(stderr,
                     "Pellory: %s; only other windows of this user are kept off the settings "
                     "file.\n",
                     lock.reason().c_str());
    } else if (lock.state() == SettingsLock::State::Busy) {
        const auto holder = lock.holder();
        if (holder && holder->uid != ::geteuid() && !couldSaveSettings(*holder, iniPath)) {
            std::fprintf(stderr,
                         "Pellory: the settings file %s is locked by process %d of user %u, "
                         "who cannot write it; the lock is ignored.\n",
                         iniPath.c_str(), static_cast<int>(holder->pid),
                         static_cast<unsigned>(holder->uid));
        } else if (!holder || holder->uid != ::geteuid()) {
            refusal = "Pellory is already running on " + iniPath +
                      (holder ? " for another user (uid " + std::to_string(holder->uid) + ")"
                              : std::string(" in another process")) +
                      "; close it there first.";
        }
    }
    state.settingsLocked = lock.held();
    SingleInstance instance(iniPath);
    if (!instance.claimed()) {
        if (instance.frontMayBeRefused())
            std::fprintf(stderr,
                         "Pellory is already running on %s; that window was asked to come to the "
                         "front, but this desktop may not allow it.\n",
                         iniPath.c_str());
        else
            std::fprintf(stderr,
                         "Pellory is already running on %s; that window was brought to the "
                         "front.\n",
                         iniPath.c_str());
        return 0;
    }
    if (lock.state() == SettingsLock::State::Busy && !refusal && lock.holder() &&
        lock.holder()->uid == ::geteuid())
        refusal = "The settings file " + iniPath + " is in use by process " +
                  std::to_string(lock.holder()->pid) + "; try again when it is done.";
    if (refusal) {
        std::fprintf(stderr, "%s\n", refusal->c_str());
        showRefusal(argc, argv, *refusal);
        return 1;
    }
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
    auto* afterPaint = new AfterFirstPaint(mainWindow);
    mainWindow.deferRefreshStart = [afterPaint](std::function<void()> step) {
        afterPaint->then(std::move(step));
    };
    // Closing the main window ends the program, also when it closes hidden in the tray.
    // A signal or the session's end that could not save ends with status 1, whichever of the
    // two requests to end the event loop comes last.
    int endStatus = 0;
    QObject::connect(
        &mainWindow, &MainWindow::closedForGood, &app,
        [&endStatus] { QCoreApplication::exit(endStatus); }, Qt::QueuedConnection);
    // Signals and the end of the desktop session save like the Exit command, without a box.
    SessionEnd sessionEnd(mainWindow, [&endStatus](int status) {
        endStatus = status;
        QCoreApplication::exit(status);
    });
    showCentred(mainWindow);
    instance.listen([&mainWindow](const std::string& tokens) {
        return bringForward(mainWindow, tokens,
                            [&mainWindow] { mainWindow.chrome().restoreFromTray(); });
    });

    // The options dialog is made hidden after the first paint, and shown only modally.
    afterPaint->then([&mainWindow] { mainWindow.chrome().optionsDialog(); });

    if (hooks.afterShow)
        hooks.afterShow(mainWindow);
    const int loopStatus = app.exec();
    return endStatus != 0 ? endStatus : loopStatus;
}

} // namespace pellory::ui
