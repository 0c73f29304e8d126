#include "feed/refresh_worker.h"

#include <algorithm>
#include <malloc.h>
#include <utility>

namespace pellory {

namespace {
std::int64_t msBetween(LocalTime from, LocalTime to) {
    return (to - from).count();
}
} // namespace

bool refreshDue(const AppState& state, LocalTime now) {
    // A fetch time in the future (a clock set back, a date misread by an older version) would
    // otherwise hold every fetch back until then.
    if (state.lastUpdate > now)
        return true;
    return msBetween(state.lastUpdate, now) / 1000 > refreshIntervalSeconds(state);
}

std::int64_t retryDelaySeconds(int failures, std::int64_t intervalSeconds) {
    if (failures <= 0)
        return 0;
    std::int64_t delay = kFirstRetrySeconds;
    for (int i = 1; i < failures && delay < intervalSeconds; ++i)
        delay *= 2;
    return std::min(delay, intervalSeconds);
}

RefreshWorker::RefreshWorker(AppState& state, FeedFetch fetch, const LocaleFormats& formats,
                             const Clock& clock, std::function<void()> onDone)
    : state_(state), fetch_(std::move(fetch)), formats_(formats), clock_(clock),
      onDone_(std::move(onDone)), worker_([this] { run(); }) {}

RefreshWorker::~RefreshWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        job_.reset();
        outcome_.reset();
    }
    cancel_.store(true);
    wake_.notify_all();
    worker_.join();
}

bool RefreshWorker::busy() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

std::optional<LocalTime> RefreshWorker::holdUntil() const {
    return holdUntil_;
}

bool RefreshWorker::backingOff(LocalTime now) {
    if (failures_ == 0)
        return false;
    if (state_.feedAddress() != failedUrl_) {
        // Another address owes nothing to the old one's failures or its Retry-After.
        failures_ = 0;
        failedAt_.reset();
        holdStart_.reset();
        holdUntil_.reset();
        return false;
    }
    if (!failedAt_)
        return false;
    const std::int64_t waitedMs = msBetween(*failedAt_, now);
    // A clock set back before the failure ends the wait, as it ends a hold.
    return waitedMs >= 0 &&
           waitedMs / 1000 < retryDelaySeconds(failures_, refreshIntervalSeconds(state_));
}

void RefreshWorker::noteFailure(const std::string& url, LocalTime now) {
    if (url != failedUrl_)
        failures_ = 0;
    ++failures_;
    failedAt_ = now;
    failedUrl_ = url;
}

std::optional<LocalTime> RefreshWorker::nextTry() const {
    if (lastError_.empty() || !failedAt_)
        return std::nullopt;
    const LocalTime retry =
        *failedAt_ +
        std::chrono::seconds{retryDelaySeconds(failures_, refreshIntervalSeconds(state_))};
    return holdUntil_ ? std::max(*holdUntil_, retry) : retry;
}

bool RefreshWorker::timerTick() {
    const LocalTime now = clock_.now();
    if (backingOff(now))
        return false;
    if (holdUntil_) {
        // A clock set back before the hold began ends it, so a wrong clock cannot stall fetching.
        if (msBetween(*holdStart_, now) >= 0 && msBetween(now, *holdUntil_) > 0)
            return false;
        holdStart_.reset();
        holdUntil_.reset();
    }
    if (!fetchNow_ && !refreshDue(state_, now))
        return false;
    {
        std::lock_guard lock(mutex_);
        if (inFlight_ || stopping_)
            return false;
        job_ = Job{state_.feedAddress(), formats_, now};
        inFlight_ = true;
    }
    fetchNow_ = false;
    wake_.notify_all();
    return true;
}

bool RefreshWorker::collectFetch(const std::function<void(bool keepTop)>& fillNewsGrid) {
    std::optional<Outcome> outcome;
    {
        std::lock_guard lock(mutex_);
        if (!outcome_)
            return false;
        outcome = std::move(outcome_);
        outcome_.reset();
        inFlight_ = false;
    }
    // Fetched from an address no longer in use: neither its events nor its failure count.
    if (outcome->url != state_.feedAddress())
        return true;
    const LocalTime now = clock_.now();
    const MergeDecision decision = applyFetch(state_, outcome->fetched, now);
    if (decision.merge) {
        lastError_.clear();
        failures_ = 0;
        failedAt_.reset();
    } else {
        noteFailure(outcome->url, now);
        lastError_ = decision.reason;
        if (outcome->fetched.retryAfterSeconds) {
            const auto seconds = std::clamp<std::int64_t>(*outcome->fetched.retryAfterSeconds, 0,
                                                          kMaxRetryHoldSeconds);
            holdStart_ = now;
            holdUntil_ = now + std::chrono::seconds{seconds};
        }
    }
    // A large batch leaves the heap grown: the merge keeps a bounded cache, and what the fetch
    // needed beyond it goes back to the system.
    const bool large = outcome->fetched.batch && outcome->fetched.batch->events.size() > 1000;
    outcome.reset();
    if (large)
        ::malloc_trim(0);
    if (fillNewsGrid)
        fillNewsGrid(true);
    return true;
}

void RefreshWorker::addressChanged() {
    lastError_.clear();
    failures_ = 0;
    failedAt_.reset();
    failedUrl_.clear();
    holdStart_.reset();
    holdUntil_.reset();
    fetchNow_ = true;
}

std::string RefreshWorker::lastError() const {
    return lastError_;
}

void RefreshWorker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || job_.has_value(); });
            if (stopping_)
                return;
            job = std::move(*job_);
            job_.reset();
        }
        Outcome outcome{job.url, fetch_(job.url, job.formats, job.now, cancel_)};
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return; // disposal discards the result
            outcome_ = std::move(outcome);
        }
        // Called while the destructor may already wait in join(): it must only post a message.
        if (onDone_)
            onDone_();
    }
}

} // namespace pellory
