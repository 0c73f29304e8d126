/*
 * Two binary searches find the slice of a sorted news list whose datetimes lie in a closed span.
 * An unsorted list gives the whole list.
 */
#include "model/time_range.h"

#include <algorithm>

namespace pellory {

std::pair<std::size_t, std::size_t> timeRange(const NewsList& list, Instant low, Instant high) {
    if (!list.isSorted())
        return {0, list.size()};
    const auto first =
        std::lower_bound(list.begin(), list.end(), low,
                         [](const NewsEvent& n, Instant t) { return n.datetime < t; });
    // Because the search starts at first, last is never before it, so a high below low gives an
    // empty range.
    const auto last = std::upper_bound(
        first, list.end(), high, [](Instant t, const NewsEvent& n) { return t < n.datetime; });
    return {static_cast<std::size_t>(first - list.begin()),
            static_cast<std::size_t>(last - list.begin())};
}

} // namespace pellory
