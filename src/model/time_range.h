#pragma once
// The events of a span of feed time, found by binary search on the sorted cache.

#include "model/news.h"

#include <cstddef>
#include <utility>

namespace pellory {

// Positions [first, last) of the entries whose datetime lies in [low, high]. On a list that is
// not sorted it is the whole list, so a caller that tests every entry gets the same answer.
std::pair<std::size_t, std::size_t> timeRange(const NewsList& list, Instant low, Instant high);

} // namespace pellory
