#pragma once
// An event's forecast and previous values as one line of text, for tooltips and listings.

#include "model/news.h"

#include <string>

namespace pellory {

// "Forecast 0.3% · Previous 0.2%"; either half alone when the other is empty; empty for none.
std::string detailsText(const EventDetails& details);

} // namespace pellory
