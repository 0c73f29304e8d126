// Pellory: the window. Settings, notes and cached events live in Pellory.ini in the directory
// the program is started in.

#include "feed/transport.h"
#include "model/app_state.h"
#include "model/clock.h"
#include "model/locale_formats.h"
#include "ui/main_window.h"
#include "ui/prompter.h"
#include "ui/session_end.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <system_error>

#if __has_include("ui/options_dialog.h")
#include "ui/options_dialog.h"
#define PELLORY_HAVE_OPTIONS_DIALOG 1
#endif

namespace {

// Centred on the primary screen, but never beyond the desktop's left or top edge.
void showCentred(QWidget& window) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect whole = screen->geometry();
        const QRect desktop = screen->availableGeometry();
        const int left =
            std::max(desktop.left(), whole.left() + (whole.width() - window.width()) / 2);
        const int top =
            std::max(desktop.top(), whole.top() + (whole.height() - window.height()) / 2);
        window.move(left, top);
    }
    window.show();
}

std::string currentDirectory() {
    std::error_code ec;
    const auto dir = std::filesystem::current_path(ec);
    return ec ? std::string(".") : dir.string();
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const pellory::LocaleFormats formats = pellory::LocaleFormats::fromCLocale();
    pellory::AppState state;
    pellory::SystemClock clock;
    pellory::CurlTransport transport;
    pellory::ui::Prompter prompter;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellory"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(pellory::kAppTitle));

    pellory::ui::TfrmMain frmMain(state, clock, formats, transport, prompter, currentDirectory());
    // Closing the main window ends the program, also when it closes hidden in the tray.
    QObject::connect(&frmMain, &pellory::ui::TfrmMain::closedForGood, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Signals and the end of the desktop session close (and so save) like the Exit command.
    pellory::ui::SessionEnd sessionEnd(frmMain, [] { QCoreApplication::quit(); });
    showCentred(frmMain);

#ifdef PELLORY_HAVE_OPTIONS_DIALOG
    // The options dialog is created hidden, after the main window, and shown only modally.
    pellory::ui::TfrmOptions frmOptions(
        state, [&frmMain] { frmMain.calClick(); }, &frmMain);
    frmMain.setOptionsDialog(&frmOptions);
#endif

    return app.exec();
}
