#pragma once
// The end of a session saves like a regular close but never waits on a box: SIGTERM, SIGINT and
// SIGHUP, the desktop session's commit request, a quit from elsewhere and a main window that
// another program destroyed commit the note and write the settings file; when that fails, a
// rescue copy and a line on stderr, and the exit status is 1. Further signals while the first is
// being handled are remembered, never fatal: the process ends once the save or the rescue copy
// is on disk. Only a save still running 5 seconds after it began (a dead network share) gives
// way to a further signal, and then the rescue copy is written first.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QtGui/qwindowdefs.h>

#include <csignal>
#include <functional>

class QSocketNotifier;

namespace pellory::desktop {

class SessionEnd : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // What the end needs of the window it ends.
    struct Window {
        // Writes what is typed and the settings, as the session manager asks before it ends.
        std::function<void()> commitAndSave;
        std::function<bool()> closed;
        // Saves or writes the rescue copy without asking anybody, closes for good and returns
        // the exit status. A save that hangs may give way when `furtherSignal` says so.
        std::function<int(const std::function<bool()>& furtherSignal)> closeUnattended;
        // The native window as it is now; 0 when there is none.
        std::function<WId()> nativeWindow;
    };

    // `quit` ends the application with the exit status given; it runs once the window has
    // closed after a signal or the end of the session.
    SessionEnd(Window window, std::function<void(int)> quit, QObject* parent = nullptr);
    // Restores the signal handlers that were in place before.
    ~SessionEnd() override;

    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void signalArrived();
    // Reads the bytes the handler wrote: the number of signals since the last read.
    int drainSignals();
    // Saves or rescues, closes for good and quits.
    void endSession();
    // The main window's X window as it is now; 0 when it has none.
    WId ownWindow() const;

    Window window_;
    std::function<void(int)> quit_;
    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previous_[3] = {};
    bool installed_ = false;
    bool ending_ = false;
    // Signals that came after the one that started the end.
    int furtherSignals_ = 0;
};

} // namespace pellory::desktop
