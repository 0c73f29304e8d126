#include "desktop/instance_client.h"

#include "model/text.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace pellory::desktop {

namespace instance {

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

int msLeft(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

bool waitFor(int fd, short events, Clock::time_point until) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, msLeft(until));
        if (ready > 0)
            return (p.revents & events) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace instance

namespace {

using instance::AbstractAddress;
using instance::addressOf;
using instance::Clock;
using instance::msLeft;
using instance::peerIsUs;
using instance::waitFor;

// The same file reached by another path (a symbolic link, "..") must give the same name.
std::string canonicalPath(const std::string& path) {
    std::error_code ec;
    const auto canonical =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path : canonical.string();
}

// Closes what it holds when it goes.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0)
            ::close(fd);
    }
};

enum class Try { noWindow, silent, answered };

// One name: whether a window of this user takes the request there, and its answer.
Try tryName(const AbstractAddress& a, const std::string& request, Clock::time_point until,
            char& answer) {
    Socket s{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (s.fd < 0)
        return Try::noWindow;
    // A Unix socket connects at once or not at all: a full backlog (a squatter's, or a stopped
    // window's) is EAGAIN, never a wait.
    if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) != 0)
        return errno == EAGAIN ? Try::silent : Try::noWindow;
    if (!peerIsUs(s.fd))
        return Try::noWindow;
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(s.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EAGAIN && waitFor(s.fd, POLLOUT, until))
            continue;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return Try::silent;
    }
    while (waitFor(s.fd, POLLIN, until)) {
        const ssize_t n = ::read(s.fd, &answer, 1);
        if (n == 1)
            return Try::answered;
        if (n == 0 || (errno != EINTR && errno != EAGAIN))
            return Try::silent;
    }
    return Try::silent;
}

} // namespace

std::string instanceName(const std::string& iniPath, unsigned uid, int slot) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "pellory-%u-%016llx-%d", uid,
                  static_cast<unsigned long long>(fnv1a(canonicalPath(iniPath))), slot);
    return buf;
}

Reach askRunningWindow(const std::string& iniPath, const instance::Request& request,
                       std::chrono::milliseconds budget) {
    const auto until = Clock::now() + budget;
    const std::string text = instance::encode(request);
    Reach reach;
    for (int slot = 0; slot < instance::kSlots; ++slot) {
        char answer = 0;
        switch (tryName(addressOf(instanceName(iniPath, ::getuid(), slot)), text, until, answer)) {
        case Try::answered:
            reach.reached = Reached::answered;
            reach.answer = static_cast<instance::Answer>(answer);
            return reach;
        case Try::silent:
            // A name that takes no request may be another user's, full; a later name may
            // still answer.
            reach.reached = Reached::silent;
            break;
        case Try::noWindow:
            break;
        }
        if (msLeft(until) == 0)
            break;
    }
    return reach;
}

} // namespace pellory::desktop
