#pragma once
// How far a moment is from now, in the words of a row's tooltip.

#include "model/datetime.h"

#include <cstdint>
#include <string>

namespace pellory {

// "in 1 h 25 min", "in 40 s", "25 min ago", "in 2 d 3 h", "now"; whole units, cut down.
std::string timeToGo(LocalTime target, LocalTime now);
// The same for two instants (milliseconds since the Unix epoch): an event's countdown, which
// local wall-clock values would get wrong by an hour around a change of daylight saving.
std::string timeToGoMs(std::int64_t targetMs, std::int64_t nowMs);

} // namespace pellory
