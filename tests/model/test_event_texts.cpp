/*
 * Checks the short texts shown for events and for the feed. timeToGo turns the signed distance
 * from now into whole units. eventToolTip stacks the title, the impact word and that distance on
 * separate lines. feedStateText reports the last accepted fetch, a running fetch, or the last
 * error with the time of the next try. Each test runs a table of cases through one function and
 * tags any failure with its case.
 */
#include "model/event_tooltip.h"
#include "model/feed_state.h"
#include "model/time_to_go.h"
#include "test_dates.h"

#include <gtest/gtest.h>

namespace pellory {
namespace {

using std::chrono::seconds;
using test::at;
using test::utcAt;

TEST(TimeToGo, WholeUnitsEitherWay) {
    const LocalTime now = at(2026, 3, 4, 12, 0);
    struct Case {
        std::int64_t ms;
        const char* text;
    };
    // Units are truncated, not rounded: 119000 ms is still 1 min, and under a second reads as now.
    // Only the largest unit and the one below it are written, and a zero unit is left out. So 1 h
    // 25 min 30 s gives 1 h 25 min, and 2 d 0 h 10 min gives 2 d.
    const Case cases[] = {
        {0, "now"},
        {400, "now"},
        {1000, "in 1 s"},
        {40000, "in 40 s"},
        {59000, "in 59 s"},
        {60000, "in 1 min"},
        {119000, "in 1 min"},
        {(25 * 60) * 1000, "in 25 min"},
        {3600000, "in 1 h"},
        {(3600 + 25 * 60 + 30) * 1000, "in 1 h 25 min"},
        {(86400 + 3 * 3600 + 59) * 1000, "in 1 d 3 h"},
        {(2 * 86400 + 600) * 1000, "in 2 d"},
        {-40000, "40 s ago"},
        {(-25 * 60) * 1000, "25 min ago"},
        {(-(3600 + 25 * 60)) * 1000, "1 h 25 min ago"},
        {(-3 * 86400) * 1000, "3 d ago"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeToGo(now + Milliseconds{c.ms}, now), c.text) << c.ms;
}

TEST(EventToolTip, FullTitleImpactAndTimeToGo) {
    const NewsEvent n{"German Final Manufacturing Purchasing Managers Index", "EUR",
                      utcAt(2026, 3, 4, 9, 0), impactMedium};
    // An event at 9:00 UTC seen at 7:35 UTC is 85 minutes ahead, which reads as in 1 h 25 min. The
    // current time is passed as Unix milliseconds.
    EXPECT_EQ(eventToolTip(n, toUnixMs(utcAt(2026, 3, 4, 7, 35))),
              "German Final Manufacturing Purchasing Managers Index\nMedium impact\n"
              "in 1 h 25 min");
    // utcAt with a date only gives midnight, so at 0:25 the holiday lies 25 minutes in the past.
    const NewsEvent holiday{"Bank Holiday", "GBP", utcAt(2026, 3, 4), impactHoliday};
    EXPECT_EQ(eventToolTip(holiday, toUnixMs(utcAt(2026, 3, 4, 0, 25))),
              "Bank Holiday\nHoliday\n25 min ago");
}

TEST(FeedState, SaysWhatIsWrong) {
    const LocaleFormats us = LocaleFormats::usLike();
    const LocalTime now = at(2026, 3, 4, 12, 0);
    const std::string url = "http://localhost:8080/ffcal_week_this.xml";
    const std::string head = "Feed: " + url + "\nLast accepted fetch: ";
    struct Case {
        const char* name;
        FeedState feed;
        std::string text;
    };
    // Each expected text is head plus the time of the last accepted fetch; kTimeZero reads as
    // never, and a fetch exactly at midnight shows the date alone. An error gets a capital first
    // letter and is followed by the time to the next try, which reads as now once that time has
    // passed.
    const Case cases[] = {
        {"never fetched", {url, kTimeZero, false, "", std::nullopt}, head + "never"},
        {"accepted",
         {url, at(2026, 3, 4, 11, 45, 10), false, "", std::nullopt},
         head + "3/4/2026 11:45:10 AM"},
        {"fetching", {url, kTimeZero, true, "", std::nullopt}, head + "never\nFetching now"},
        {"refused",
         {url, kTimeZero, false, "Could not connect to localhost:8080 (connection refused)",
          now + seconds{30}},
         head +
             "never\nCould not connect to localhost:8080 (connection refused); next try in 30 s"},
        {"rejected, reason made a sentence",
         {url, at(2026, 3, 4), false, "the feed held 5 usable events; at least 6 are needed",
          now + seconds{90}},
         head +
             "3/4/2026\nThe feed held 5 usable events; at least 6 are needed; next try in 1 min"},
        {"next try overdue",
         {url, kTimeZero, false, "the server answered HTTP 404", now - seconds{5}},
         head + "never\nThe server answered HTTP 404; next try now"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feedStateText(c.feed, now, us), c.text) << c.name;
}

} // namespace
} // namespace pellory
