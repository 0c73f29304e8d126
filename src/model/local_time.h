#pragma once
// The one place where an event's feed time (GMT) becomes local time.

#include "model/app_state.h"
#include "model/news.h"

#include <array>
#include <cstdint>
#include <optional>

namespace pellory {

// With a fixed offset: (gmt * 24 + offset) / 24. Without one: the system time zone's rules at
// that instant, daylight saving included (localtime_r; TZ is honoured).
LocalTime localTimeOf(Instant gmt, const std::optional<std::int32_t>& fixedOffsetHours);
inline LocalTime eventLocalTime(const NewsEvent& n, const AppState& s) {
    return localTimeOf(n.datetime, s.gmtOffset);
}

// localTimeOf for many events in a row (the day filter runs over the whole list every second).
// In zone mode it remembers the offset of each hour it has seen, so most events cost no call
// into the C library; the result is always exactly that of localTimeOf. Not shared between
// threads; create one per pass.
class LocalTimeConverter {
public:
    explicit LocalTimeConverter(std::optional<std::int32_t> fixedOffsetHours)
        : fixed_(fixedOffsetHours) {}
    LocalTime operator()(Instant gmt) const;

private:
    struct Slot {
        std::int64_t hour = INT64_MIN; // Unix seconds / 3600 of the remembered hour
        long offset = 0;               // seconds east of UTC throughout that hour
        bool uniform = false;          // false: a zone change falls inside the hour
    };
    std::optional<std::int32_t> fixed_;
    mutable std::array<Slot, 16> cache_{};
};

// The instant that a local wall-clock time of the system zone names. In the hour repeated when
// daylight saving ends it is the first of the two; a time in the hour skipped when it starts is
// read with the offset before the change.
Instant localToUtc(LocalTime local);

// The zone's standard-time offset in whole hours, truncated toward zero (UTC+05:30 gives 5).
std::int32_t standardOffsetHours();

} // namespace pellory
