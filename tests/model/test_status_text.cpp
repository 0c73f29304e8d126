// The status row's text when what is known of the fetches matters: a week with no cached event
// reads as quiet only when a fetch could have told.

#include "model/status_text.h"
#include "test_dates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pellory {
namespace {

using test::at;
using test::dayAt;
using test::utcAt;

TEST(StatusText, AFailedOrMissingFetchIsNotAQuietWeek) {
    // Now is Wednesday 2026-12-16 (ISO week 51: Monday 14th to Sunday 20th).
    const LocalTime now = at(2026, 12, 16, 12, 0);
    struct Case {
        const char* name;
        std::vector<Instant> events; // feed times (GMT)
        std::optional<std::int32_t> gmtOffset;
        Day shown;
        FetchRecord record;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"nothing cached, no try over yet",
         {},
         0,
         dayAt(2026, 12, 16),
         FetchRecord::unremarkable,
         kNoNews},
        {"nothing cached, the last try failed",
         {},
         0,
         dayAt(2026, 12, 16),
         FetchRecord::lastTryFailed,
         kNewsNotFetched},
        {"nothing cached, never a fetch",
         {},
         0,
         dayAt(2026, 12, 18),
         FetchRecord::neverAccepted,
         kNoNewsFetchedYet},
        // Another day of the week is cached: the week was fetched, this day is quiet.
        {"the week cached elsewhere, failed",
         {utcAt(2026, 12, 20, 22, 0)},
         0,
         dayAt(2026, 12, 14),
         FetchRecord::lastTryFailed,
         kNoNews},
        {"the week cached elsewhere, never",
         {utcAt(2026, 12, 14, 0, 0)},
         0,
         dayAt(2026, 12, 20),
         FetchRecord::neverAccepted,
         kNoNews},
        // Only last week is cached (the feed moved on to a new week it could not bring).
        {"only last week cached, failed",
         {utcAt(2026, 12, 13, 22, 0)},
         0,
         dayAt(2026, 12, 16),
         FetchRecord::lastTryFailed,
         kNewsNotFetched},
        // Sunday 22:00 GMT is Monday 01:00 at GMT+3: the week goes by the local day.
        {"a local Monday event from Sunday GMT",
         {utcAt(2026, 12, 13, 22, 0)},
         3,
         dayAt(2026, 12, 16),
         FetchRecord::lastTryFailed,
         kNoNews},
        // Sunday 23:00 GMT of this week is next Monday at GMT+2: this week holds nothing.
        {"an event pushed into next week",
         {utcAt(2026, 12, 20, 23, 0)},
         2,
         dayAt(2026, 12, 16),
         FetchRecord::lastTryFailed,
         kNewsNotFetched},
        // Other weeks keep their own texts: the feed carries only the current week.
        {"a later week, failed",
         {},
         0,
         dayAt(2026, 12, 23),
         FetchRecord::lastTryFailed,
         kNewsNotPublished},
        {"an earlier week, never",
         {},
         0,
         dayAt(2026, 12, 9),
         FetchRecord::neverAccepted,
         kNewsNotAvailable},
    };
    for (const Case& c : cases) {
        AppState state;
        state.gmtOffset = c.gmtOffset;
        for (const Instant t : c.events)
            state.newsList.append(NewsEvent{"CPI m/m", "EUR", t, impactMedium});
        EXPECT_STREQ(dayStatusText(state, now, c.shown, c.record), c.text) << c.name;
    }
}

} // namespace
} // namespace pellory
