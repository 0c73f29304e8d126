#pragma once
// The one place where an event's feed time (GMT) becomes local time.

#include "model/app_state.h"
#include "model/news.h"

#include <cstdint>
#include <optional>

namespace pellory {

// With a fixed offset: (gmt * 24 + offset) / 24. Without one: the system time zone's rules at
// that instant, daylight saving included (localtime_r; TZ is honoured).
TDateTime localTimeOf(TDateTime gmt, const std::optional<std::int32_t>& fixedOffsetHours);
inline TDateTime eventLocalTime(const TNews& n, const AppState& s)
{
    return localTimeOf(n.datetime, s.GMTOffset);
}

// The zone's standard-time offset in whole hours, truncated toward zero (UTC+05:30 gives 5).
std::int32_t standardOffsetHours();

} // namespace pellory
