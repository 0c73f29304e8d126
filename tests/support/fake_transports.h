/*
 * Three FeedTransport fakes answer fetches without a network: one returns a fixed 200 body, one
 * blocks each fetch until the test releases it (or, if it honours cancel, until the cancel flag is
 * seen), and one blocks only while held. The gated one counts calls and records URLs, so a test
 * can wait for a fetch to start before releasing it. Both blocking fakes poll the cancel flag on
 * short timed waits.
 */
#pragma once
// Transports that stand in for the network in tests.

#include "feed/transport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace pellory::test {

using namespace std::chrono_literals;

// A whole 200 answer with this body.
inline FetchResult body(const std::string& document) {
    FetchResult r;
    r.ok = true;
    r.httpStatus = 200;
    r.body = document;
    return r;
}

// Hands out a fixed body, as if downloaded.
class BodyTransport final : public FeedTransport {
public:
    explicit BodyTransport(std::string body) : body_(std::move(body)) {}
    FetchResult fetch(const std::string&, const std::atomic<bool>&) override { return body(body_); }

private:
    std::string body_;
};

// Blocks in fetch() until released (or cancelled when it honours cancel), then answers.
class GatedTransport final : public FeedTransport {
public:
    explicit GatedTransport(bool honourCancel = true) : honourCancel_(honourCancel) {}

    FetchResult fetch(const std::string& url, const std::atomic<bool>& cancel) override {
        std::unique_lock lock(mutex_);
        ++calls_;
        urls_.push_back(url);
        // Wakes waitEntered, which counts fetches that have reached the gate, not ones that have
        // returned.
        entered_.notify_all();
        for (;;) {
            if (cancel.load() && !sawCancel_) {
                sawCancel_ = true;
                entered_.notify_all();
            }
            if (released_ || (honourCancel_ && sawCancel_))
                break;
            // The cancel flag is polled on a 5 ms timed wait because nothing notifies gate_ when
            // it flips.
            gate_.wait_for(lock, 5ms);
        }
        // A release not yet used lets the next fetch straight through; clearing it here makes each
        // release admit one fetch.
        released_ = false;
        // sawCancel_ is never reset, so once a cancel is seen, every later fetch of an honouring
        // transport returns cancelled at once.
        if (sawCancel_ && honourCancel_)
            return FetchResult{false, 0, {}, "cancelled", {}};
        // Without an earlier answer() call, this is a default-constructed FetchResult.
        return answer_;
    }

    void answer(FetchResult r) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(r);
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        gate_.notify_all();
    }
    bool waitEntered(int calls) {
        std::unique_lock lock(mutex_);
        // Returns false if the call count is not reached within 5 seconds.
        return entered_.wait_for(lock, 5s, [&] { return calls_ >= calls; });
    }
    bool waitCancelSeen() {
        std::unique_lock lock(mutex_);
        return entered_.wait_for(lock, 5s, [&] { return sawCancel_; });
    }
    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::string lastUrl() const {
        std::lock_guard lock(mutex_);
        return urls_.empty() ? std::string() : urls_.back();
    }
    bool sawCancel() const {
        std::lock_guard lock(mutex_);
        return sawCancel_;
    }

private:
    const bool honourCancel_;
    mutable std::mutex mutex_;
    std::condition_variable gate_, entered_;
    bool released_ = false;
    bool sawCancel_ = false;
    int calls_ = 0;
    std::vector<std::string> urls_;
    FetchResult answer_;
};

// Answers every fetch with the body last set; while held, a fetch waits until release() or
// cancellation.
class HoldableTransport final : public FeedTransport {
public:
    FetchResult fetch(const std::string&, const std::atomic<bool>& cancel) override {
        std::unique_lock lock(mutex_);
        ++fetches_;
        while (held_ && !cancel.load())
            cv_.wait_for(lock, 20ms);
        // A fetch that is cancelled while not held also fails, so cancellation wins over a set
        // body.
        if (cancel.load())
            return FetchResult{false, 0, {}, "cancelled", {}};
        return body(body_);
    }
    void setBody(std::string document) {
        std::lock_guard lock(mutex_);
        body_ = std::move(document);
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        cv_.notify_all();
    }
    int fetches() const {
        std::lock_guard lock(mutex_);
        return fetches_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::string body_;
    bool held_ = false;
    int fetches_ = 0;
};

} // namespace pellory::test
