// The main window's life: creation (settings file read), first activation (today shown, worker
// and timer started), the tick, resizing, and the close (note committed, settings file written).

#include "ui/main_window.h"

#include "feed/refresh_schedule.h"
#include "model/status_text.h"
#include "persistence/settings_file.h"
#include "ui/day_calendar.h"
#include "ui/news_grid.h"
#include "ui/note_editor_adapter.h"
#include "ui/prompter.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include <exception>

namespace pellory::ui {

namespace {
QString caption() {
    return QString::fromUtf8(kAppTitle);
}
} // namespace

TfrmMain::SettingsLoad TfrmMain::startSettingsLoad(AppState& state, const LocaleFormats& formats,
                                                   const std::string& currentDir) {
    // The read uses no locale-dependent C library call, so the toolkit may set the locale
    // meanwhile.
    return std::async(std::launch::async, [&state, &formats, currentDir] {
        applyPathRule(state, currentDir);
        state.notesList.clear();
        state.newsList.clear();
        return loadconfig(state, formats);
    });
}

void TfrmMain::FormCreate(SettingsLoad settingsLoad) {
    // The title names the taskbar button; error boxes are captioned with it explicitly. No
    // application display name: the window system would append it to every other title.
    setWindowTitle(caption());
    setLabelText(linfo, caption());
    std::optional<std::string> error;
    try {
        error = settingsLoad.get();
    } catch (const std::exception& e) {
        error = std::string(e.what());
    }
    if (error)
        prompter_.showMessage(this, BoxKind::Error, caption(), QString::fromStdString(*error));
}

void TfrmMain::FormActivate() {
    // The toolkit reports activation at every return to the window; a second run would empty
    // the editor before its text is committed and start a second worker.
    if (activated_)
        return;
    activated_ = true;
    note->clear();
    static_cast<DayCalendar*>(cal)->setDate(clock_.now());
    calClick();
    if (deferRefreshStart)
        deferRefreshStart([this] { startRefresh(); });
    else
        startRefresh();
}

void TfrmMain::startRefresh() {
    // A close that came first has released the state the worker would use.
    if (closed_)
        return;
    startWorker();
    if (!UThread)
        return;
    if (state_.newsList.empty())
        gnews->setCell(3, 0, QString::fromUtf8(kDownloadingNews));
    timer->start();
}

void TfrmMain::startWorker() {
    try {
        // The fetch runs on the worker's thread; its result is merged here, on the UI thread.
        UThread = std::make_unique<TUThread>(state_, transport_, formats_, clock_, [this] {
            QMetaObject::invokeMethod(this, &TfrmMain::fetchDone, Qt::QueuedConnection);
        });
    } catch (const std::exception& e) {
        prompter_.showMessage(this, BoxKind::Error, caption(), QString::fromUtf8(e.what()));
    }
}

void TfrmMain::fetchDone() {
    // A result that arrives after the close finds no worker and is dropped.
    if (!UThread)
        return;
    try {
        UThread->updatenews([this](bool keepTop) { shownews(keepTop); });
    } catch (const std::exception& e) {
        prompter_.showMessage(this, BoxKind::Error, caption(), QString::fromUtf8(e.what()));
    }
}

void TfrmMain::timerOnTimer() {
    updateview();
    checkAlerts();
    if (!UThread)
        return;
    try {
        UThread->timerTick();
    } catch (const std::exception& e) {
        prompter_.showMessage(this, BoxKind::Error, caption(), QString::fromUtf8(e.what()));
    }
}

void TfrmMain::FormResize() {
    updateview();
}

std::optional<std::string> TfrmMain::saveSettings() {
    try {
        return saveconfig(state_, formats_);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

bool TfrmMain::FormClose() {
    if (closed_)
        return true;
    // A close requested while the error box of a failed save is open waits for that box.
    if (closing_)
        return false;
    closing_ = true;
    calClick();
    if (const auto error = saveSettings()) {
        prompter_.showMessage(this, BoxKind::Error, caption(), QString::fromStdString(*error));
        // A file that could not be read at start is never overwritten (the save refused and
        // said so); the close goes on. Any other failure keeps everything in memory.
        if (!state_.settingsUnreadable) {
            closing_ = false;
            return false;
        }
    }
    state_.notesList.clear();
    state_.newsList.clear();
    UThread.reset();
    timer->stop();
    closing_ = false;
    closed_ = true;
    emit closedForGood();
    return true;
}

bool TfrmMain::commitAndSave() {
    if (closed_ || closing_ || state_.settingsUnreadable)
        return closed_;
    // Commit without a day change, so that a session end that is cancelled leaves the view as
    // it was.
    savenote(state_.notesList, *noteEditor_, nullptr, state_.CurDate);
    if (const auto error = saveSettings()) {
        prompter_.showMessage(this, BoxKind::Error, caption(), QString::fromStdString(*error));
        return false;
    }
    return true;
}

} // namespace pellory::ui
