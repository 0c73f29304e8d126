/*
 * The running window's side of the exchange. The constructor binds a listening abstract socket
 * under the first of this user's slot names that it can take. listen attaches a socket notifier
 * that calls acceptAll, and acceptAll takes every waiting connection: it drops peers of other
 * users, reads one request within the step time-out, decodes it, and writes back one answer byte.
 * The two narrower listen overloads only wrap their callbacks into a request handler, so each ends
 * in handle_. listen does nothing when no name was bound.
 */
#include "desktop/single_instance.h"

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

namespace pellory::desktop {

namespace {

using instance::Clock;
using instance::waitFor;

// A request up to the empty line that ends it, read within `until`.
std::string readRequest(int client, Clock::time_point until) {
    std::string text;
    // Reading stops at the size limit, at a lone "\n" (a raise with no lines), or once an empty
    // line has arrived.
    while (text.size() < instance::kRequestMax && text != "\n" &&
           text.find("\n\n") == std::string::npos) {
        if (!waitFor(client, POLLIN, until))
            break;
        char buf[512];
        const ssize_t n = ::read(client, buf, sizeof buf);
        // Retrying is bounded, because the next waitFor still ends at `until`.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    const std::size_t end = text.find("\n\n");
    // The text is cut after the newline before the empty line, so "URL=x\n\nrest" gives "URL=x\n".
    // A lone "\n" gives "", which decode reads as a raise. A read cut short by a time-out or an
    // end of stream returns what arrived.
    return end == std::string::npos ? (text == "\n" ? std::string() : text)
                                    : text.substr(0, end + 1);
}

} // namespace

SingleInstance::SingleInstance(const std::string& iniPath) {
    const unsigned uid = ::getuid();
    // Stops at the first slot it binds; a name that is already bound fails bind and moves on to
    // the next slot. If socket itself fails, the constructor returns and listening() stays false.
    for (int slot = 0; slot < instance::kSlots && fd_ < 0; ++slot) {
        const instance::AbstractAddress a = instance::addressOf(instanceName(iniPath, uid, slot));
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

// The notifier goes first, so it never watches a descriptor that has been closed.
SingleInstance::~SingleInstance() {
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void SingleInstance::listen(std::function<void()> raise) {
    // Always answers true, so the window reports broughtForward.
    listen([raise = std::move(raise)](const std::string&) {
        raise();
        return true;
    });
}

void SingleInstance::listen(std::function<bool(const std::string&)> raise) {
    listen([raise = std::move(raise)](const instance::Request& r) {
        switch (r.command) {
        case instance::Command::raise:
            // A raise the callback cannot promise becomes mayBeRefused; a feedUrl request falls
            // through to unknownCommand.
            return raise(r.lines) ? instance::Answer::broughtForward
                                  : instance::Answer::mayBeRefused;
        case instance::Command::feedUrl:
            break;
        }
        return instance::Answer::unknownCommand;
    });
}

void SingleInstance::listen(std::function<instance::Answer(const instance::Request&)> handle) {
    if (fd_ < 0)
        return;
    handle_ = std::move(handle);
    // Owned by the unique_ptr, with no Qt parent; the connection's context is the notifier, so the
    // callback dies with it.
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { acceptAll(); });
}

void SingleInstance::acceptAll() {
    for (;;) {
        // Non-blocking: the loop ends at the first failure, which includes an empty queue.
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            return;
        if (!instance::peerIsUs(client)) {
            ::close(client);
            continue;
        }
        const auto request =
            instance::decode(readRequest(client, Clock::now() + instance::kStepTimeout));
        // A command decode does not know gets unknownCommand; without a handler, every known
        // request is answered as brought forward.
        const instance::Answer answer = !request  ? instance::Answer::unknownCommand
                                        : handle_ ? handle_(*request)
                                                  : instance::Answer::broughtForward;
        // MSG_NOSIGNAL turns a client that already hung up into a failed send instead of a SIGPIPE
        // in the window; the result is not needed.
        const char byte = static_cast<char>(answer);
        (void)::send(client, &byte, 1, MSG_NOSIGNAL);
        ::close(client);
    }
}

} // namespace pellory::desktop
