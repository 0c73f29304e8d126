#pragma once
// What the event grid says for a day that shows no event.

#include "model/datetime.h"

namespace pellory {

inline constexpr const char* kNoNews = "No News";
inline constexpr const char* kNewsNotPublished = "News is not published yet";
inline constexpr const char* kNewsNotAvailable = "News is not available";
inline constexpr const char* kDownloadingNews = "Downloading news...";

// Only the ISO week numbers are compared, never the years: the same week number of another year
// counts as the current week. Otherwise a later day is "not published yet", an earlier one "not
// available".
const char* dayStatusText(LocalTime now, Day calendarDate);

} // namespace pellory
