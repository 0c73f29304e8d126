#pragma once
// What the event grid says for a day that shows no event.

#include "model/app_state.h"
#include "model/datetime.h"

namespace pellory {

inline constexpr const char* kNoNews = "No News";
inline constexpr const char* kNewsNotPublished = "News is not published yet";
inline constexpr const char* kNewsNotAvailable = "News is not available";
inline constexpr const char* kDownloadingNews = "Downloading news...";
inline constexpr const char* kNewsNotFetched = "News could not be fetched";
inline constexpr const char* kNoNewsFetchedYet = "No news fetched yet";

// Only the ISO week numbers are compared, never the years: the same week number of another year
// counts as the current week. Otherwise a later day is "not published yet", an earlier one "not
// available".
const char* dayStatusText(LocalTime now, Day calendarDate);

// What is known of the fetches beyond the cache.
enum class FetchRecord {
    unremarkable,  // a fetch was accepted since, or no try has ended yet
    lastTryFailed, // the window's last try failed or was turned down
    neverAccepted, // the file records no accepted fetch (LastUpdate never)
};

// dayStatusText, except where it would say "No News" for a week that holds no cached event at
// all: a quiet week cannot be told from a feed nobody could read, so after a failed try that is
// "News could not be fetched", and for a file that never took a fetch "No news fetched yet".
const char* dayStatusText(const AppState& state, LocalTime now, Day calendarDate,
                          FetchRecord record);

// Whether any cached event falls, by its local day, in the ISO week (Monday to Sunday) of `day`.
bool weekHasCachedEvent(const AppState& state, Day day);

} // namespace pellory
