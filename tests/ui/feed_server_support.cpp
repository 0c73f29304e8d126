/*
 * Serves one fixed XML body over HTTP on an ephemeral loopback port. A single thread handles
 * connections one after another. Each request head is read and counted, then held for holdMs, then
 * answered with Content-Length before the connection closes. stop_, set by the destructor, ends
 * the accept loop, the read loop and the hold within one 50 ms poll or 10 ms sleep.
 */
#include "feed_server_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace pellory::test {

SlowFeedServer::SlowFeedServer(std::string body, int holdMs)
    : body_(std::move(body)), holdMs_(holdMs) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // Any failure of socket, bind, listen or getsockname throws before the serving thread exists.
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 4) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
}

SlowFeedServer::~SlowFeedServer() {
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

std::string SlowFeedServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/ffcal_week_this.xml";
}

void SlowFeedServer::serve() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Connections are answered in turn, so a second request waits until the first one's hold
        // and reply are done.
        answer(client);
        ::close(client);
    }
}

void SlowFeedServer::answer(int client) {
    std::string request;
    char buf[1024];
    // Neither method nor path is looked at, so every request gets the same body.
    while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(client, buf, sizeof buf);
        if (n <= 0)
            return;
        request.append(buf, static_cast<std::size_t>(n));
    }
    // Counted before the hold, so a test can see a request arrive while its answer is still held
    // back.
    ++requests_;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs_);
    while (!stop_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                 std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" +
                                 body_;
    std::size_t sent = 0;
    // Partial sends are resumed; MSG_NOSIGNAL keeps a client that hung up from raising SIGPIPE.
    while (sent < response.size()) {
        const ssize_t n =
            ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace pellory::test
