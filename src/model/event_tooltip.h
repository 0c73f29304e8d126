#pragma once
// The tooltip of an event row: the whole title (the grid cuts long ones), the impact and how far
// the event is from now, and its forecast and previous values when it has any, one per line.

#include "model/news.h"

#include <cstdint>
#include <string>

namespace pellory {

// `nowMs`: the clock's instant, milliseconds since the Unix epoch.
std::string eventToolTip(const NewsEvent& event, std::int64_t nowMs);

} // namespace pellory
