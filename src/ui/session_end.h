#pragma once
// The end of a session saves like a regular close: SIGTERM, SIGINT and SIGHUP close the main
// window (its close steps commit the note and write the settings file), the desktop session's
// commit request writes the file, and a quit from elsewhere runs the close steps first.

#include <QObject>

#include <csignal>
#include <functional>

class QSocketNotifier;

namespace pellory::ui {

class TfrmMain;

class SessionEnd : public QObject {
    Q_OBJECT

public:
    // `quit` ends the application; it runs after a signal once the window has closed.
    SessionEnd(TfrmMain& window, std::function<void()> quit, QObject* parent = nullptr);
    // Restores the signal handlers that were in place before.
    ~SessionEnd() override;

    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    void signalArrived();

    TfrmMain& window_;
    std::function<void()> quit_;
    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previous_[3] = {};
    bool installed_ = false;
};

} // namespace pellory::ui
