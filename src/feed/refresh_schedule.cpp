/*
 * Decides when a feed refresh is due and runs each fetch and parse on a worker thread. timerTick
 * queues one job under the mutex. run() takes that job, performs it without the lock, stores the
 * outcome and calls onDone. updatenews then takes the outcome and either merges it into the state
 * or records an error and an optional retry hold. inFlight_ stays set from queueing until
 * updatenews takes the outcome, so at most one fetch is outstanding.
 */
#include "feed/refresh_schedule.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace pellory {

bool refreshDue(const AppState& state, TDateTime now) {
    // The absolute gap counts, so a clock set before the last update also makes a refresh due once
    // the gap is large enough.
    const double days = std::fabs(now - state.LastUpdate);
    // Beyond about 2700 years the millisecond count would not fit; such a gap is due anyway.
    if (!std::isfinite(days) || days > 1e6)
        return true;
    const auto ms = static_cast<std::int64_t>(std::llround(days * kMsPerDay));
    // Compares whole seconds strictly. With an interval of 3600, a gap of 3600.9 s rounds down to
    // 3600 and is not yet due, while 3601 s is.
    return ms / 1000 > intervalsecs(state);
}

TUThread::TUThread(AppState& state, FeedTransport& transport, const LocaleFormats& formats,
                   const Clock& clock, std::function<void()> onDone)
    : state_(state), transport_(transport), formats_(formats), clock_(clock),
      onDone_(std::move(onDone)), worker_([this] { run(); }) {}

TUThread::~TUThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Pending work and an uncollected outcome are dropped, then cancel_, which the running
        // fetch was given, is raised before the join.
        job_.reset();
        outcome_.reset();
    }
    cancel_.store(true);
    wake_.notify_all();
    worker_.join();
}

bool TUThread::busy() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

std::optional<TDateTime> TUThread::holdUntil() const {
    return holdUntil_;
}

bool TUThread::timerTick() {
    const TDateTime now = clock_.now();
    if (holdUntil_) {
        // A clock set back before the hold began ends it, so a wrong clock cannot stall fetching.
        if (now >= *holdStart_ && now < *holdUntil_)
            return false;
        holdStart_.reset();
        holdUntil_.reset();
    }
    if (!refreshDue(state_, now))
        return false;
    {
        std::lock_guard lock(mutex_);
        if (inFlight_ || stopping_)
            return false;
        // The job carries the address, formats and time, so perform reads only the job and never
        // state_.
        job_ = Job{state_.feedUrl(), formats_, now};
        inFlight_ = true;
    }
    wake_.notify_all();
    return true;
}

bool TUThread::updatenews(const std::function<void(bool keepTop)>& shownews) {
    std::optional<Outcome> outcome;
    {
        std::lock_guard lock(mutex_);
        if (!outcome_)
            return false;
        outcome = std::move(outcome_);
        outcome_.reset();
        // Cleared here and not when the worker finishes, so no new job is queued until this
        // outcome has been applied.
        inFlight_ = false;
    }
    const TDateTime now = clock_.now();
    if (!outcome->batch) {
        lastError_ = outcome->error;
        if (outcome->retryAfterSeconds) {
            // A negative delay holds for zero seconds, and a long one for at most
            // kMaxRetryHoldSeconds; 120 gives a hold of 120000 ms from now.
            const auto seconds =
                std::clamp<std::int64_t>(*outcome->retryAfterSeconds, 0, kMaxRetryHoldSeconds);
            holdStart_ = now;
            holdUntil_ = addMilliseconds(now, seconds * 1000);
        }
    } else if (mergeBatch(state_, *outcome->batch, now)) {
        lastError_.clear();
    } else {
        lastError_ = batchRejectionReason(*outcome->batch);
    }
    if (shownews)
        shownews(true);
    return true;
}

std::string TUThread::lastError() const {
    return lastError_;
}

TUThread::Outcome TUThread::perform(const Job& job) {
    Outcome outcome;
    try {
        FetchResult fetched = transport_.fetch(job.url, cancel_);
        if (!fetched.ok) {
            outcome.error = fetched.error.empty() ? "the fetch failed" : fetched.error;
            outcome.retryAfterSeconds = fetched.retryAfterSeconds;
            return outcome;
        }
        std::string reason;
        outcome.batch = readFeed(fetched.body, job.formats, job.now, &reason);
        if (!outcome.batch)
            outcome.error = reason;
    } catch (const std::exception& e) {
        outcome.batch.reset();
        outcome.error = std::string("the fetch failed: ") + e.what();
    } catch (...) {
        outcome.batch.reset();
        outcome.error = "the fetch failed";
    }
    return outcome;
}

void TUThread::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The predicate also covers a job queued before the wait began, and spurious wakeups.
            wake_.wait(lock, [this] { return stopping_ || job_.has_value(); });
            if (stopping_)
                return;
            job = std::move(*job_);
            job_.reset();
        }
        Outcome outcome = perform(job);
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
