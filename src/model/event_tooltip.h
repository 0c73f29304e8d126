#pragma once
// The tooltip of an event row: the whole title (the grid cuts long ones), the impact and how far
// the event is from now, and its forecast and previous values when it has any, one per line.

#include "model/news.h"

#include <string>

namespace pellory {

std::string eventToolTip(const TNews& event, TDateTime localTime, TDateTime now);

} // namespace pellory
