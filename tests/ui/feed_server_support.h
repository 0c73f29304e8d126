#pragma once
// A one-page HTTP server on 127.0.0.1 that holds every response back for a while, to show
// that a slow feed never stops the window.

#include <atomic>
#include <string>
#include <thread>

namespace pellory::test {

class SlowFeedServer {
public:
    SlowFeedServer(std::string body, int holdMs);
    ~SlowFeedServer();
    SlowFeedServer(const SlowFeedServer&) = delete;
    SlowFeedServer& operator=(const SlowFeedServer&) = delete;

    int port() const { return port_; }
    std::string url() const;
    // Requests received so far (counted when the request has been read, before the hold).
    int requests() const { return requests_.load(); }

private:
    void serve();
    void answer(int client);

    std::string body_;
    int holdMs_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

} // namespace pellory::test
