#include "desktop/session_end.h"

#include "desktop/x11_server.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWindow>

#include <xcb/xcb.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pellory::desktop {

namespace {
constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the socket pair. A signal handler can reach nothing else: it only writes one
// byte, and the event loop does the real work (the pattern Qt documents for Unix signals).
volatile std::sig_atomic_t gSignalFd = -1;

extern "C" void onTerminationSignal(int signo) {
    // Every signal is only noted, the second as the first: signals come in pairs unasked (a
    // closing terminal sends SIGHUP twice, a session manager SIGTERM and SIGHUP at once), and
    // none may cut the save of the first short.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signo);
    if (gSignalFd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(gSignalFd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

SessionEnd::SessionEnd(Window window, std::function<void(int)> quit, QObject* parent)
    : QObject(parent), window_(std::move(window)), quit_(std::move(quit)) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { window_.commitAndSave(); });
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (!window_.closed())
                window_.closeUnattended([] { return false; });
        });
    }

    QCoreApplication::instance()->installNativeEventFilter(this);

    if (gSignalFd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0)
        return;
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    ::fcntl(fds_[1], F_SETFL, O_NONBLOCK);
    gSignalFd = fds_[1];
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { signalArrived(); });

    struct sigaction sa = {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &sa, &previous_[i]);
    installed_ = true;
}

SessionEnd::~SessionEnd() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (!installed_)
        return;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    gSignalFd = -1;
    delete notifier_;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

int SessionEnd::drainSignals() {
    int count = 0;
    char buffer[16];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;)
        count += static_cast<int>(n);
    return count;
}

void SessionEnd::signalArrived() {
    const int count = drainSignals();
    if (count == 0)
        return;
    // Further signals while the end runs are remembered; they may only cut a save short that
    // hangs (closeUnattended asks for them).
    if (ending_) {
        furtherSignals_ += count;
        return;
    }
    furtherSignals_ += count - 1;
    endSession();
}

bool SessionEnd::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (destroyed->window != ownWindow())
        return false;
    const std::uint32_t id = destroyed->window;
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (ownWindow() == id && !x11WindowExists(id))
                endSession();
        },
        Qt::QueuedConnection);
    return false;
}

WId SessionEnd::ownWindow() const {
    return window_.nativeWindow();
}

void SessionEnd::endSession() {
    if (ending_)
        return;
    ending_ = true;
    // Nobody may be at the screen to answer a box: save, or write the rescue copy and say so.
    // The event loop does not run meanwhile, so the window asks for further signals itself.
    const int status = window_.closeUnattended([this] {
        if (fds_[0] >= 0)
            furtherSignals_ += drainSignals();
        return furtherSignals_ > 0;
    });
    if (quit_)
        quit_(status);
}

} // namespace pellory::desktop
