#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the transport tests: one canned answer per path,
// every request recorded. Each connection is answered once and closed. Given a certificate and
// its key it speaks HTTPS instead.

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct ssl_ctx_st;

namespace pellory::test {

struct CannedResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool sendContentLength = true;
    int delayMs = 0;             // before anything is sent
    std::size_t streamBytes = 0; // when > 0: this many bytes of 'x', no Content-Length
    bool held = false;           // nothing is sent until TestHttpServer::release()
};

struct TlsIdentity {
    std::string certificateFile; // PEM
    std::string keyFile;         // PEM
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers; // names in lower case
};

class TestHttpServer {
public:
    TestHttpServer();
    explicit TestHttpServer(const TlsIdentity& tls);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;
    void route(const std::string& path, CannedResponse response);
    // These bytes instead of an HTTP response.
    void routeRaw(const std::string& path, std::string bytes);
    // Lets every held response (now and later) go out.
    void release();
    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;

private:
    void listen();
    void acceptLoop();
    void serve(int fd);

    ssl_ctx_st* tls_ = nullptr; // set for HTTPS
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> released_{false};
    mutable std::mutex mutex_;
    std::map<std::string, CannedResponse> routes_;
    std::map<std::string, std::string> rawRoutes_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

} // namespace pellory::test
