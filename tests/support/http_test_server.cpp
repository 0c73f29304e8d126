#include "http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace pellory::test {

namespace {

// ASCII-only lowering, so header names are stored without regard to locale: "Content-Type" becomes
// "content-type", and other bytes pass unchanged.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

// Strips spaces, tabs, CR and LF from both ends. An all-blank string gives npos and returns empty.
// For "  a b \r", b is 2 and e is 4, giving "a b".
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// One accepted connection, plain or TLS.
class Stream {
public:
    // Without a TLS context, the stream is plain recv/send on fd. With one, the handshake runs
    // here, so serve() needs to check failed() only once before reading.
    Stream(int fd, SSL_CTX* tls) : fd_(fd) {
        if (!tls)
            return;
        // A client that stops half-way through the handshake must not hold the server for good.
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        // failed_ makes the destructor skip SSL_shutdown, since no session was established to
        // close.
        ssl_ = SSL_new(tls);
        if (!ssl_ || SSL_set_fd(ssl_, fd) != 1 || SSL_accept(ssl_) != 1)
            failed_ = true; // a client that refused the certificate ends here
    }
    // fd_ is not closed here; the connection thread closes it after serve() returns.
    // ERR_clear_error empties OpenSSL's per-thread error queue left by a failed handshake or read.
    ~Stream() {
        if (ssl_) {
            if (!failed_)
                SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ERR_clear_error();
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    bool failed() const { return failed_; }
    // Whether bytes can be read within `ms` milliseconds.
    bool readable(int ms) const {
        // SSL_pending counts bytes already decrypted into OpenSSL's buffer, which poll on the
        // socket cannot see. Without this check, a head whose end sits in that buffer would wait
        // for more network input.
        if (ssl_ && SSL_pending(ssl_) > 0)
            return true;
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    ssize_t read(char* buf, std::size_t size) {
        if (ssl_)
            return SSL_read(ssl_, buf, static_cast<int>(size));
        return ::recv(fd_, buf, size, 0);
    }
    // Loops because one send or SSL_write may take only part of the data. It returns false at the
    // first call that writes nothing, possibly after a prefix has gone out.
    bool sendAll(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n =
                ssl_ ? SSL_write(ssl_, data.data() + sent, static_cast<int>(data.size() - sent))
                     : ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_;
    SSL* ssl_ = nullptr;
    bool failed_ = false;
};

// Reason phrase for the status line. Unlisted statuses get the generic word, so 500 goes out as
// "500 Status".
const char* reasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Port 0 lets the kernel pick a free port; callers read it back with getsockname.
sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

TestHttpServer::TestHttpServer() {
    listen();
}

// The SIGPIPE setting applies to the whole process and stays after the server is gone. A
// certificate or key that fails to load throws before any socket or thread exists.
TestHttpServer::TestHttpServer(const TlsIdentity& tls) {
    // OpenSSL writes with write(), not send(MSG_NOSIGNAL): a client that hangs up after
    // refusing the certificate would otherwise end the whole test program with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    tls_ = SSL_CTX_new(TLS_server_method());
    if (!tls_ || SSL_CTX_use_certificate_chain_file(tls_, tls.certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_, tls.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(tls_);
        throw std::runtime_error("cannot load " + tls.certificateFile + " or " + tls.keyFile);
    }
    listen();
}

// Records the chosen port before the acceptor starts, so port() and url() are valid once the
// constructor returns.
void TestHttpServer::listen() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopback(0);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, 16) != 0)
        throw std::runtime_error("bind/listen");
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Must come last, after listenFd_ and port_ are set, because the thread uses both at once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// Order matters. stop_ ends the acceptor and every connection loop within one poll or sleep
// period, including held responses. The acceptor is joined first so connections_ stops growing
// before it is walked. Only then are the socket and TLS context released.
TestHttpServer::~TestHttpServer() {
    stop_.store(true);
    acceptor_.join();
    for (auto& t : connections_)
        t.join();
    ::close(listenFd_);
    SSL_CTX_free(tls_);
}

std::string TestHttpServer::url(const std::string& path, const std::string& host) const {
    return (tls_ ? "https://" : "http://") + host + ":" + std::to_string(port_) + path;
}

// Nothing resets released_, so responses held after this call also go out at once.
void TestHttpServer::release() {
    released_.store(true);
}

// A later route for the same path replaces the earlier one; a connection already answering keeps
// the copy it took.
void TestHttpServer::route(const std::string& path, CannedResponse response) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(response);
}

void TestHttpServer::routeRaw(const std::string& path, std::string bytes) {
    std::lock_guard lock(mutex_);
    rawRoutes_[path] = std::move(bytes);
}

// Returns a copy taken under the lock, so the test can inspect it while connection threads keep
// appending.
std::vector<RecordedRequest> TestHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t TestHttpServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

// Polls with a 20 ms timeout instead of blocking in accept, so stop_ is noticed quickly. Only this
// thread touches connections_ until the destructor joins it.
void TestHttpServer::acceptLoop() {
    while (!stop_.load()) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The thread closes the descriptor after every return from serve(), early ones included.
        connections_.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

void TestHttpServer::serve(int fd) {
    Stream stream(fd, tls_);
    if (stream.failed())
        return;
    std::string in;
    char buf[4096];
    // Reads the head only; a request body is never read. The 64 KiB cap stops a head without an
    // end from growing the buffer, and can be overshot by one 4096-byte read.
    while (in.find("\r\n\r\n") == std::string::npos && in.size() < 65536) {
        if (stop_.load())
            return;
        if (!stream.readable(20))
            continue;
        const ssize_t n = stream.read(buf, sizeof buf);
        if (n <= 0)
            return;
        in.append(buf, static_cast<std::size_t>(n));
    }
    RecordedRequest req;
    // The request line splits at its first two spaces: "GET /a?x=1 HTTP/1.1" gives method "GET"
    // and path "/a?x=1". Routes must therefore match any query string exactly.
    std::size_t lineEnd = in.find("\r\n");
    const std::string first = in.substr(0, lineEnd);
    const auto sp1 = first.find(' ');
    const auto sp2 = first.find(' ', sp1 + 1);
    req.method = first.substr(0, sp1);
    req.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t pos = lineEnd + 2;
    // Stops at the empty line ending the head. A line without a colon is skipped, and a repeated
    // name keeps its last value.
    while (pos < in.size()) {
        const auto end = in.find("\r\n", pos);
        if (end == std::string::npos || end == pos)
            break;
        const std::string line = in.substr(pos, end - pos);
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            req.headers[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
        pos = end + 2;
    }

    CannedResponse resp;
    std::string raw;
    {
        // The request is recorded before any delay or hold, so requestCount() already includes a
        // request whose answer is still held.
        std::lock_guard lock(mutex_);
        requests_.push_back(req);
        if (const auto it = rawRoutes_.find(req.path); it != rawRoutes_.end())
            raw = it->second;
        const auto it = routes_.find(req.path);
        if (it != routes_.end())
            resp = it->second;
        else
            resp = CannedResponse{404, {}, "no such path", true, 0, 0, false};
    }

    // A non-empty raw entry wins over a canned route for the same path. It goes out with no delay,
    // hold or headers; an empty one falls through.
    if (!raw.empty()) {
        stream.sendAll(raw);
        return;
    }
    // Waits out both the delay and, for a held response, release(), checking stop_ every 10 ms.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(resp.delayMs);
    while (std::chrono::steady_clock::now() < until || (resp.held && !released_.load())) {
        if (stop_.load())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::string head = "HTTP/1.1 " + std::to_string(resp.status) + " " + reasonOf(resp.status) +
                       "\r\nConnection: close\r\n";
    for (const auto& [name, value] : resp.headers)
        head += name + ": " + value + "\r\n";
    // Left out for streamed bodies and on request; the client then learns where the body ends only
    // from the closed connection.
    if (resp.streamBytes == 0 && resp.sendContentLength)
        head += "Content-Length: " + std::to_string(resp.body.size()) + "\r\n";
    head += "\r\n";
    if (!stream.sendAll(head))
        return;
    if (resp.streamBytes == 0) {
        stream.sendAll(resp.body);
        return;
    }
    // Sends whole 16 KiB chunks until at least streamBytes are out, so 20000 requested sends
    // 32768. A failed write or stop_ ends it early.
    const std::string chunk(16 * 1024, 'x');
    for (std::size_t sent = 0; sent < resp.streamBytes && !stop_.load(); sent += chunk.size()) {
        if (!stream.sendAll(chunk))
            return;
    }
}

// The socket is bound but never listens and is then closed, so a connection to the returned port
// is refused until something else binds it.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

} // namespace pellory::test
