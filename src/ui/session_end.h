#pragma once
// The end of a session saves like a regular close: SIGTERM, SIGINT and SIGHUP close the main
// window (its close steps commit the note and write the settings file), the desktop session's
// commit request writes the file, a quit from elsewhere runs the close steps first, and so does
// a main window that another program destroyed without asking it to close.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QtGui/qwindowdefs.h>

#include <csignal>
#include <functional>

class QSocketNotifier;

namespace pellory::ui {

class TfrmMain;

class SessionEnd : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // `quit` ends the application; it runs after a signal once the window has closed.
    SessionEnd(TfrmMain& window, std::function<void()> quit, QObject* parent = nullptr);
    // Restores the signal handlers that were in place before.
    ~SessionEnd() override;

    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void signalArrived();
    // Closes for good (the close steps save) and quits.
    void endSession();
    // The main window's X window as it is now; 0 when it has none.
    WId ownWindow() const;

    TfrmMain& window_;
    std::function<void()> quit_;
    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previous_[3] = {};
    bool installed_ = false;
};

} // namespace pellory::ui
