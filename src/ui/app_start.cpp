#include "ui/app_start.h"

#include "feed/feed_module.h"
#include "model/app_state.h"
#include "model/clock.h"
#include "model/locale_formats.h"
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

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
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

std::string currentDirectory() {
    std::error_code ec;
    const auto dir = std::filesystem::current_path(ec);
    return ec ? std::string(".") : dir.string();
}

} // namespace

int runApplication(int argc, char** argv, const StartHooks& hooks) {
    std::setlocale(LC_ALL, "");
    const LocaleFormats formats = LocaleFormats::fromCLocale();
    AppState state;
    SystemClock clock;
    Prompter prompter;
    const std::string dir = currentDirectory();
    // One window per settings file: a second start brings the first to the front and leaves
    // the file alone.
    SingleInstance instance(dir + "/" + kIniName);
    if (!instance.claimed()) {
        if (instance.frontMayBeRefused())
            std::fprintf(stderr,
                         "Pellory is already running on %s/%s; that window was asked to come "
                         "to the front, but this desktop may not allow it.\n",
                         dir.c_str(), kIniName);
        else
            std::fprintf(stderr,
                         "Pellory is already running on %s/%s; that window was brought to "
                         "the front.\n",
                         dir.c_str(), kIniName);
        return 0;
    }
    // The settings file is read while the toolkit starts and the window is built.
    auto settingsLoad = TfrmMain::startSettingsLoad(state, formats, dir);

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

    // libcurl and libxml2 load with the module at the first fetch, after the first paint.
    TfrmMain frmMain(state, clock, formats, feedModuleFetch(feedModuleFolders()), prompter,
                     std::move(settingsLoad));
    // What the first frame does not show waits until it is painted: the refresh worker and the
    // timer (the first tick, and so the first fetch, still comes a second after the start),
    // and the options dialog.
    auto* afterPaint = new AfterFirstPaint(frmMain);
    frmMain.deferRefreshStart = [afterPaint](std::function<void()> step) {
        afterPaint->then(std::move(step));
    };
    // Closing the main window ends the program, also when it closes hidden in the tray.
    QObject::connect(&frmMain, &TfrmMain::closedForGood, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Signals and the end of the desktop session close (and so save) like the Exit command.
    SessionEnd sessionEnd(frmMain, [] { QCoreApplication::quit(); });
    showCentred(frmMain);
    instance.listen([&frmMain](const std::string& tokens) {
        return bringForward(frmMain, tokens, [&frmMain] { frmMain.chrome().tiClick(); });
    });

    // The options dialog is made hidden after the first paint, and shown only modally.
    afterPaint->then([&frmMain] { frmMain.chrome().optionsDialog(); });

    if (hooks.afterShow)
        hooks.afterShow(frmMain);
    return app.exec();
}

} // namespace pellory::ui
