#pragma once
// When to fetch the feed again, and the worker that fetches it off the window's thread.

#include "feed/download.h"
#include "model/app_state.h"
#include "model/clock.h"
#include "model/locale_formats.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace pellory {

// Whole seconds |now - lastUpdate| strictly greater than refreshIntervalSeconds(state).
bool refreshDue(const AppState& state, LocalTime now);

// A Retry-After hold never lasts longer than this, whatever the server asks for.
inline constexpr std::int64_t kMaxRetryHoldSeconds = 24 * 60 * 60;

// After `failures` failed or rejected fetches in a row, the next waits this long: 30 s, doubling
// with each failure, never beyond the refresh interval.
inline constexpr std::int64_t kFirstRetrySeconds = 30;
std::int64_t retryDelaySeconds(int failures, std::int64_t intervalSeconds);

class RefreshWorker { // the refresh worker; all public calls on the thread owning AppState
public:
    // onDone runs on the worker thread when a fetch finished; the window answers it by calling
    // collectFetch() on its own thread (for example through a queued Qt call). It must only post
    // that call: it may still run while the destructor waits, never after it has returned.
    RefreshWorker(AppState& state, FeedFetch fetch, const LocaleFormats& formats,
                  const Clock& clock, std::function<void()> onDone);
    ~RefreshWorker(); // disposal: cancels a running fetch, discards its result, never
                      // runs the body; waits no longer than the transfer's time-outs
    RefreshWorker(const RefreshWorker&) = delete;
    RefreshWorker& operator=(const RefreshWorker&) = delete;

    // A fetch is in flight, or its result waits for collectFetch().
    bool busy() const;
    // The tick after the view refresh: starts a background fetch of state.feedAddress() when due,
    // none is in flight, no Retry-After hold is active and the wait after a failure has passed.
    // Returns true when it started one.
    bool timerTick();
    // On the owning thread after onDone: merges the finished batch by the batch rule and calls
    // fillNewsGrid(true) — after every finished fetch, accepted, rejected or failed. Returns false
    // when there was no finished fetch to collect.
    bool collectFetch(const std::function<void(bool keepTop)>& fillNewsGrid);
    // The feed's address changed: the waits of the old address end, and the next tick fetches
    // from the new one whatever the interval says. A fetch of the old address still in flight
    // is dropped when it ends.
    void addressChanged();
    // Reason of the last failed or rejected fetch, empty after a good one.
    std::string lastError() const;
    // The formats later fetches read dates with (the window calls it when the locale changes).
    void setFormats(const LocaleFormats& formats) { formats_ = formats; }
    // The time before which no fetch starts because the server asked to wait; nullopt if none.
    std::optional<LocalTime> holdUntil() const;
    // After a failed or rejected fetch: when the next one may start. nullopt after a good one.
    std::optional<LocalTime> nextTry() const;

private:
    struct Job {
        std::string url;
        LocaleFormats formats;
        LocalTime now{};
    };
    struct Outcome {
        std::string url;
        FetchedFeed fetched;
    };

    void run();
    // Whether the wait after the last failure still runs at `now`; ends it on a new address.
    bool backingOff(LocalTime now);
    void noteFailure(const std::string& url, LocalTime now);

    AppState& state_;
    FeedFetch fetch_;
    LocaleFormats formats_; // a copy: the caller's value may be a temporary
    const Clock& clock_;
    std::function<void()> onDone_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> job_;         // handed to the worker
    std::optional<Outcome> outcome_; // handed back
    bool inFlight_ = false;          // from timerTick until collectFetch collects
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};

    // Owning thread only.
    std::string lastError_;
    std::optional<LocalTime> holdStart_;
    std::optional<LocalTime> holdUntil_;
    int failures_ = 0;                  // failed or rejected fetches since the last good one
    std::optional<LocalTime> failedAt_; // when the last of them was collected
    std::string failedUrl_;             // the address they were fetched from
    bool fetchNow_ = false;             // the next tick fetches, due or not

    std::thread worker_; // last: started when everything above exists
};

} // namespace pellory
