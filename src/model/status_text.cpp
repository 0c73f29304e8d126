/*
 * Chooses the grid's message for a day that shows no event. The plain overload compares ISO week
 * numbers of today and the day. The state-aware overload refines only "No News", and scans the
 * cache only when the fetch record is remarkable, because that scan is the last test in the
 * condition.
 */
#include "model/status_text.h"

#include "model/local_time.h"

#include <algorithm>

namespace pellory {

const char* dayStatusText(LocalTime now, Day calendarDate) {
    const char* text = kNoNews;
    if (isoWeekNumber(dayOf(now)) != isoWeekNumber(calendarDate)) {
        text = kNewsNotPublished;
        if (calendarDate < dayOf(now))
            text = kNewsNotAvailable;
    }
    return text;
}

const char* dayStatusText(const AppState& state, LocalTime now, Day calendarDate,
                          FetchRecord record) {
    const char* text = dayStatusText(now, calendarDate);
    if (text != kNoNews || record == FetchRecord::unremarkable ||
        weekHasCachedEvent(state, calendarDate))
        return text;
    return record == FetchRecord::lastTryFailed ? kNewsNotFetched : kNoNewsFetchedYet;
}

bool weekHasCachedEvent(const AppState& state, Day day) {
    const Day monday = isoWeekMonday(day);
    const LocalTimeConverter toLocal(state.gmtOffset);
    return std::any_of(state.newsList.begin(), state.newsList.end(), [&](const NewsEvent& n) {
        // Each event is converted to local time before its day is taken, so an event on Sunday
        // 23:30 GMT under a +1 h offset counts for the following week.
        return isoWeekMonday(dayOf(toLocal(n.datetime))) == monday;
    });
}

} // namespace pellory
