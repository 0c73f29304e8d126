/*
 * Decides which cached events a calendar day shows, converting feed times through the
 * LocalTimeConverter the filter holds. An event shows when its local date is the filter's day and
 * allows passes its impact and currency. shownIndices tests only a window found by timeRange, and
 * nextEventRule picks the next upcoming row from those results. The filter keeps a reference to
 * the AppState, which must outlive it.
 */
#include "model/day_filter.h"

#include "model/text.h"
#include "model/time_range.h"

#include <algorithm>

namespace pellory {

DayFilter::DayFilter(const AppState& state, Day calendarDate)
    : state_(state), day_(calendarDate), currencies_(splitString(",", state.currencies)),
      toLocal_(state.gmtOffset) {}

bool DayFilter::passes(const NewsEvent& n, LocalTime local) const {
    return dayOf(local) == day_ && allows(n);
}

bool DayFilter::allows(const NewsEvent& n) const {
    switch (n.impact) {
    case impactLow:
        if (!state_.lowNews)
            return false;
        break;
    case impactMedium:
        if (!state_.mediumNews)
            return false;
        break;
    case impactHigh:
        if (!state_.highNews)
            return false;
        break;
    case impactHoliday:
        if (!state_.holidays)
            return false;
        break;
    // impactOther and any unknown value pass the impact test; "ALL" then passes whatever
    // currencies are set.
    default:
        break;
    }
    if (n.country == "ALL")
        return true;
    return std::find(currencies_.begin(), currencies_.end(), n.country) != currencies_.end();
}

LocalTime DayFilter::localTime(std::size_t index) const {
    return toLocal_(state_.newsList[index].datetime);
}

bool DayFilter::visible(std::size_t index) const {
    const NewsEvent& n = state_.newsList[index];
    return passes(n, toLocal_(n.datetime));
}

std::vector<std::size_t> DayFilter::shownIndices() const {
    const NewsList& list = state_.newsList;
    std::vector<std::size_t> shown;
    std::size_t from = 0;
    std::size_t to = list.size();

    // On a sorted list only the feed times near the day can land on it: a local day spans less
    // than one day of feed time on either side of the shift, and zone offsets stay below a day.
    // Everything outside the window fails the day test, so the result equals a full pass.
    using std::chrono::days;
    // With a fixed offset of +2, local midnight is 22:00 UTC the day before, and the window
    // reaches two days either side of it. Without a fixed offset the zone's offset varies by
    // instant, so the window widens to three days around midnight.
    const Instant midnight = sameReadingUtc(LocalTime{day_});
    if (state_.gmtOffset) {
        const Instant shifted = midnight - std::chrono::hours{*state_.gmtOffset};
        std::tie(from, to) = timeRange(list, shifted - days{2}, shifted + days{2});
    } else {
        std::tie(from, to) = timeRange(list, midnight - days{3}, midnight + days{3});
    }

    for (std::size_t i = from; i < to; ++i)
        if (visible(i))
            shown.push_back(i);
    return shown;
}

bool isEventVisible(const AppState& state, std::int32_t index, Day calendarDate) {
    return DayFilter(state, calendarDate).visible(static_cast<std::size_t>(index));
}

std::int32_t nextEventRule(const AppState& state, Day calendarDate, LocalTime now) {
    if (state.newsList.empty())
        return -1;
    if (dayOf(now) != calendarDate)
        return -1;

    const DayFilter filter(state, calendarDate);
    const std::vector<std::size_t> shown = filter.shownIndices();
    std::vector<LocalTime> times;
    times.reserve(shown.size());
    for (std::size_t index : shown)
        times.push_back(filter.localTime(index));

    // Stays 0 with fewer than two shown events or with all of them past. For times 9:00, 10:00 and
    // 11:00 and now 10:30, the loop ends with 2, the row of 11:00.
    std::int32_t next = 0;
    const std::size_t n = times.size();
    if (n >= 2) {
        for (std::size_t i = 0; i + 1 < n; ++i)
            if (times[i] < now && !(times[i + 1] < now))
                next = static_cast<std::int32_t>(i + 1);
        if (!(times[0] < now))
            next = 0;
    }
    return next;
}

} // namespace pellory
