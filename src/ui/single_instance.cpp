#include "ui/single_instance.h"

#include "model/text.h"

#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace pellory::ui {

namespace {

// Names held by other users are passed over; a few of them are enough to get past a squatter.
constexpr int kSlots = 4;
// How long a later start waits for the first window to answer; it ends either way.
constexpr int kAnswerTimeoutMs = 5000;

// The same file reached by another path (a symbolic link, "..") must give the same name.
std::string canonicalPath(const std::string& path) {
    std::error_code ec;
    const auto canonical =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path : canonical.string();
}

struct AbstractAddress {
    sockaddr_un addr{};
    socklen_t length = 0;
};

AbstractAddress addressOf(const std::string& name) {
    AbstractAddress a;
    a.addr.sun_family = AF_UNIX;
    // sun_path[0] stays NUL: the abstract namespace.
    const std::size_t n = std::min(name.size(), sizeof a.addr.sun_path - 1);
    std::memcpy(a.addr.sun_path + 1, name.data(), n);
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return a;
}

bool peerIsUs(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

int newSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

enum class Outcome { held, otherWindow, otherUser, retry };

// One try at one name: hold it, or reach the window that holds it.
Outcome tryName(const AbstractAddress& a, int& heldFd) {
    const int fd = newSocket();
    if (fd < 0)
        return Outcome::otherUser; // no sockets: give up on this name
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) == 0) {
        // Non-blocking, so that taking every waiting request never stalls the window.
        if (::listen(fd, 8) == 0 && ::fcntl(fd, F_SETFL, O_NONBLOCK) == 0) {
            heldFd = fd;
            return Outcome::held;
        }
        ::close(fd);
        return Outcome::otherUser;
    }
    if (errno != EADDRINUSE) {
        ::close(fd);
        return Outcome::otherUser;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) != 0) {
        // Bound but not listening yet (a start at the same moment), or just gone.
        ::close(fd);
        return Outcome::retry;
    }
    if (!peerIsUs(fd)) {
        ::close(fd);
        return Outcome::otherUser;
    }
    // The connection is the request; one byte back says the window was raised.
    pollfd p{fd, POLLIN, 0};
    char answer = 0;
    if (::poll(&p, 1, kAnswerTimeoutMs) > 0)
        (void)::read(fd, &answer, 1);
    ::close(fd);
    return Outcome::otherWindow;
}

} // namespace

std::string instanceName(const std::string& iniPath, unsigned uid, int slot) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "pellory-%u-%016llx-%d", uid,
                  static_cast<unsigned long long>(fnv1a(canonicalPath(iniPath))), slot);
    return buf;
}

SingleInstance::SingleInstance(const std::string& iniPath) {
    const unsigned uid = ::getuid();
    for (int slot = 0; slot < kSlots; ++slot) {
        const AbstractAddress a = addressOf(instanceName(iniPath, uid, slot));
        for (int attempt = 0; attempt < 100; ++attempt) {
            const Outcome o = tryName(a, fd_);
            if (o == Outcome::held)
                return;
            if (o == Outcome::otherWindow) {
                claimed_ = false;
                return;
            }
            if (o == Outcome::otherUser)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

SingleInstance::~SingleInstance() {
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void SingleInstance::listen(std::function<void()> raise) {
    if (fd_ < 0)
        return;
    raise_ = std::move(raise);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { acceptAll(); });
}

void SingleInstance::acceptAll() {
    for (;;) {
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            return;
        const bool ours = peerIsUs(client);
        if (ours) {
            const char answer = 1;
            (void)::send(client, &answer, 1, MSG_NOSIGNAL);
        }
        ::close(client);
        if (ours && raise_)
            raise_();
    }
}

} // namespace pellory::ui
