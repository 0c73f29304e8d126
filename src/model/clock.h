#pragma once
// "Now" is always asked of a Clock so that every rule can run with a fixed time in tests. The
// clock gives an instant; local time is derived from it, so that the hour repeated when daylight
// saving ends never makes two instants look alike.

#include "model/datetime.h"

#include <cstdint>

namespace pellory {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t utcMs() const = 0;
    Instant utc() const { return fromUnixMs(utcMs()); }
    // Local wall-clock time of that instant (the system zone's rules), for display and days.
    LocalTime now() const;
};

class SystemClock final : public Clock {
public:
    std::int64_t utcMs() const override;
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(Instant utc = {}) : ms_(toUnixMs(utc)) {}
    std::int64_t utcMs() const override { return ms_; }
    void set(Instant utc) { ms_ = toUnixMs(utc); }
    void setUtcMs(std::int64_t ms) { ms_ = ms; }
    void advanceSeconds(std::int64_t s) { ms_ += s * 1000; }
    void advanceMs(std::int64_t ms) { ms_ += ms; }

private:
    std::int64_t ms_;
};

} // namespace pellory
