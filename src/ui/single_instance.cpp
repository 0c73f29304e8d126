/*
 * Gives each settings file one abstract Unix socket name per user and slot, and lets a start
 * either reach the window already holding it or hold it itself. A later start calls
 * askRunningWindow, which walks the four slot names under one shared deadline, sends the encoded
 * request and waits for a one-byte answer. The first start constructs SingleInstance, which binds
 * the first free slot name. After that it calls listen, whose socket notifier drains the waiting
 * connections through acceptAll. There, each peer's user id is checked, a request ending in an
 * empty line is read, the handler answers, and one byte goes back. listen does nothing when no
 * slot name could be bound.
 */
#include "ui/single_instance.h"

#include "model/text.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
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
#include <unistd.h>

namespace pellory::ui {

namespace {

// Names held by other users are passed over; a few of them are enough to get past a squatter.
constexpr int kSlots = 4;

using Clock = std::chrono::steady_clock;

// The same file reached by another path (a symbolic link, "..") must give the same name.
std::string canonicalPath(const std::string& path) {
    // One error code serves both steps; if either fails, the path is used as given.
    std::error_code ec;
    const auto canonical =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path : canonical.string();
}

struct AbstractAddress {
    sockaddr_un addr{};
    socklen_t length = 0;
};

// The length counts the leading NUL and the name's bytes only, because every byte inside the
// length is part of an abstract name; a name longer than sun_path minus one byte is cut. For a
// 31-character name the length is offsetof(sun_path) + 1 + 31.
AbstractAddress addressOf(const std::string& name) {
    AbstractAddress a;
    a.addr.sun_family = AF_UNIX;
    // sun_path[0] stays NUL: the abstract namespace.
    const std::size_t n = std::min(name.size(), sizeof a.addr.sun_path - 1);
    std::memcpy(a.addr.sun_path + 1, name.data(), n);
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return a;
}

// False when the call fails; otherwise compares the uid the kernel recorded for the peer with
// ours.
bool peerIsUs(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Closes what it holds when it goes.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Clamped at 0, since a negative poll timeout would wait without end.
int msLeft(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

// Waits for `events` on `fd` until `until`; false on time-out or error.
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

// A request up to the empty line that ends it, read within `until`.
std::string readRequest(int client, Clock::time_point until) {
    // Reading stops at kRequestMax, at a lone "\n", at the first "\n\n", at the deadline, at end
    // of file or on error. "raise\nA=1\n\nxx" yields "raise\nA=1\n"; a lone "\n" yields an empty
    // string; a cut-off read is returned as it stands.
    std::string text;
    while (text.size() < instance::kRequestMax && text != "\n" &&
           text.find("\n\n") == std::string::npos) {
        if (!waitFor(client, POLLIN, until))
            break;
        char buf[512];
        const ssize_t n = ::read(client, buf, sizeof buf);
        // A read that finds nothing despite poll goes back to waiting rather than ending the
        // request.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    const std::size_t end = text.find("\n\n");
    return end == std::string::npos ? (text == "\n" ? std::string() : text)
                                    : text.substr(0, end + 1);
}

// noWindow: nothing of this user at the name; silent: something took the connection or is full but
// gave no answer byte; answered: one byte came back.
enum class Try { noWindow, silent, answered };

// One name: whether a window of this user takes the request there, and its answer.
Try tryName(const AbstractAddress& a, const std::string& request, Clock::time_point until,
            char& answer) {
    // Socket closes the descriptor on every return below.
    Socket s{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (s.fd < 0)
        return Try::noWindow;
    // A Unix socket connects at once or not at all: a full backlog (a squatter's, or a stopped
    // window's) is EAGAIN, never a wait.
    if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) != 0)
        return errno == EAGAIN ? Try::silent : Try::noWindow;
    // A listener owned by another user counts as no window, so the caller moves on to the next
    // slot.
    if (!peerIsUs(s.fd))
        return Try::noWindow;
    // Partial sends resume where they stopped; MSG_NOSIGNAL turns a closed peer into an error
    // instead of SIGPIPE.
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
    // Exactly one answer byte is read; end of file before it counts as silent.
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

// The uid is printed in decimal, the path's 64-bit hash as 16 zero-padded hex digits, then the
// slot, e.g. uid 1000 and slot 0 give a 31-character name; 80 bytes hold any uid and slot.
std::string instanceName(const std::string& iniPath, unsigned uid, int slot) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "pellory-%u-%016llx-%d", uid,
                  static_cast<unsigned long long>(fnv1a(canonicalPath(iniPath))), slot);
    return buf;
}

// A silent slot is remembered but a later answer overrides it, and a later noWindow leaves it in
// place.
Reach askRunningWindow(const std::string& iniPath, const instance::Request& request,
                       std::chrono::milliseconds budget) {
    const auto until = Clock::now() + budget;
    const std::string text = instance::encode(request);
    Reach reach;
    for (int slot = 0; slot < kSlots; ++slot) {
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
        // A spent budget ends the walk even when slots remain.
        if (msLeft(until) == 0)
            break;
    }
    return reach;
}

// The first slot whose bind and listen both succeed is kept; a name already held makes bind fail
// and the next slot is tried. A failing socket() call stops the search with fd_ still -1.
SingleInstance::SingleInstance(const std::string& iniPath) {
    const unsigned uid = ::getuid();
    for (int slot = 0; slot < kSlots && fd_ < 0; ++slot) {
        const AbstractAddress a = addressOf(instanceName(iniPath, uid, slot));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return;
        // Non-blocking, so that taking every waiting request never stalls the window.
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) == 0 &&
            ::listen(fd, 8) == 0)
            fd_ = fd;
        else
            ::close(fd);
    }
}

// The notifier goes first, so it never watches a closed descriptor.
SingleInstance::~SingleInstance() {
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

// Unset or empty variables, and values holding a newline, which would break the line format, are
// skipped; a set token gives "XDG_ACTIVATION_TOKEN=abc\n".
std::string startTokens() {
    std::string tokens;
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const char* value = std::getenv(name);
        if (value && *value && !std::strchr(value, '\n'))
            tokens += std::string(name) + "=" + value + "\n";
    }
    return tokens;
}

// Ignores the tokens and always reports the window as brought forward.
void SingleInstance::listen(std::function<void()> raise) {
    listen([raise = std::move(raise)](const std::string&) {
        raise();
        return true;
    });
}

// Commands other than raise are answered with unknownCommand.
void SingleInstance::listen(std::function<bool(const std::string&)> raise) {
    listen([raise = std::move(raise)](const instance::Request& r) {
        switch (r.command) {
        case instance::Command::raise:
            return raise(r.lines) ? instance::Answer::broughtForward
                                  : instance::Answer::mayBeRefused;
        }
        return instance::Answer::unknownCommand;
    });
}

// The handler is stored before the notifier exists; the notifier is the connection's context, so
// the slot goes with it.
void SingleInstance::listen(std::function<instance::Answer(const instance::Request&)> handle) {
    if (fd_ < 0)
        return;
    handle_ = std::move(handle);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { acceptAll(); });
}

// Accepts until accept4 fails, as the non-blocking listening socket does once drained; each
// client's read can hold up the event loop for up to kStepTimeout.
void SingleInstance::acceptAll() {
    for (;;) {
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            return;
        // Another user's connection is closed with no answer.
        if (!peerIsUs(client)) {
            ::close(client);
            continue;
        }
        const auto request =
            instance::decode(readRequest(client, Clock::now() + instance::kStepTimeout));
        // An undecodable request gets unknownCommand, and a request arriving with no handler set
        // gets broughtForward.
        const instance::Answer answer = !request  ? instance::Answer::unknownCommand
                                        : handle_ ? handle_(*request)
                                                  : instance::Answer::broughtForward;
        // A failed send is ignored; the connection is closed either way.
        const char byte = static_cast<char>(answer);
        (void)::send(client, &byte, 1, MSG_NOSIGNAL);
        ::close(client);
    }
}

} // namespace pellory::ui
