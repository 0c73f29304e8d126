#include "ui/single_instance.h"

#include "model/text.h"

#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The tokens end with an empty line; a start that sends nothing is answered after this long.
constexpr int kTokensTimeoutMs = 1000;
constexpr std::size_t kTokensMax = 4096;

// One try at one name: hold it, or reach the window that holds it.
Outcome tryName(const AbstractAddress& a, int& heldFd, char& answer) {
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
    // The connection is the request, with the tokens that let the window come forward; one
    // byte back says whether it surely did.
    const std::string tokens = startTokens() + "\n";
    (void)::send(fd, tokens.data(), tokens.size(), MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kAnswerTimeoutMs) > 0)
        (void)::read(fd, &answer, 1);
    ::close(fd);
    return Outcome::otherWindow;
}

// The later start's tokens, up to the empty line that ends them.
std::string readTokens(int client) {
    std::string text;
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kTokensTimeoutMs);
    while (text.size() < kTokensMax && text != "\n" && text.find("\n\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd p{client, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buf[512];
        const ssize_t n = ::read(client, buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    const std::size_t end = text.find("\n\n");
    return end == std::string::npos ? (text == "\n" ? std::string() : text)
                                    : text.substr(0, end + 1);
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
            const Outcome o = tryName(a, fd_, answer_);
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

std::string startTokens() {
    std::string tokens;
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const char* value = std::getenv(name);
        if (value && *value && !std::strchr(value, '\n'))
            tokens += std::string(name) + "=" + value + "\n";
    }
    return tokens;
}

void SingleInstance::listen(std::function<void()> raise) {
    listen([raise = std::move(raise)](const std::string&) {
        raise();
        return true;
    });
}

void SingleInstance::listen(std::function<bool(const std::string&)> raise) {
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
        if (!peerIsUs(client)) {
            ::close(client);
            continue;
        }
        const bool sure = raise_ ? raise_(readTokens(client)) : true;
        const char answer = sure ? kBroughtForward : kMayBeRefused;
        (void)::send(client, &answer, 1, MSG_NOSIGNAL);
        ::close(client);
    }
}

} // namespace pellory::ui
