#pragma once
// "Now" is always asked of a Clock so that every rule can run with a fixed time in tests.

#include "model/datetime.h"

#include <cstdint>

namespace pellory {

class Clock {
public:
    virtual ~Clock() = default;
    // Current local wall-clock time, millisecond resolution.
    virtual TDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    TDateTime now() const override;
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(TDateTime t = 0) : t_(t) {}
    TDateTime now() const override { return t_; }
    void set(TDateTime t) { t_ = t; }
    void advanceSeconds(std::int64_t s) { t_ = addMilliseconds(t_, s * 1000); }

private:
    TDateTime t_;
};

} // namespace pellory
