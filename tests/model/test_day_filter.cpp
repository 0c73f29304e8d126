/*
 * Tests DayFilter, which picks the newsList events to show on one day. An event shows only if its
 * local day matches, its impact flag allows it and its currency passes the list. The local day
 * comes from gmtOffset in hours, or from the system zone when that is unset. shownIndices must
 * match visible(i) taken one index at a time, and nextEventRule picks a row of today's shown
 * events for a given time.
 */
#include "model/day_filter.h"
#include "test_dates.h"

#include "zone_guard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pellory {
namespace {

using test::ZoneGuard;

using test::at;
using test::dayAt;
using test::utcAt;

NewsEvent ev(std::string title, Instant gmt, std::uint8_t impact = impactHigh,
             std::string country = "USD") {
    return NewsEvent{std::move(title), std::move(country), gmt, impact};
}

// Joins the titles of the shown events in list order.
std::string shownTitles(const AppState& s, Day day) {
    std::string out;
    for (std::size_t i : DayFilter(s, day).shownIndices())
        out += s.newsList[i].title;
    return out;
}

AppState fixedState(std::int32_t offset) {
    AppState s;
    s.gmtOffset = offset;
    return s;
}

TEST(DayFilter, LocalDayDecides) {
    AppState plus2 = fixedState(2);
    // An offset of +2 hours turns 22:00 UTC into 00:00 on the 6th, so the event belongs to the
    // 6th.
    plus2.newsList.append(ev("a", utcAt(2024, 3, 5, 22))); // local 00:00 on the 6th
    EXPECT_EQ(shownTitles(plus2, dayAt(2024, 3, 5)), "");
    EXPECT_EQ(shownTitles(plus2, dayOf(at(2024, 3, 6, 15, 30))),
              "a"); // time of the date is ignored

    AppState minus5 = fixedState(-5);
    minus5.newsList.append(ev("b", utcAt(2024, 3, 5, 3))); // local 22:00 on the 4th
    EXPECT_TRUE(isEventVisible(minus5, 0, dayAt(2024, 3, 4)));
    EXPECT_FALSE(isEventVisible(minus5, 0, dayAt(2024, 3, 5)));

    AppState zero = fixedState(0);
    // 00:00 UTC exactly is the first moment of the 5th, not the end of the 4th.
    zero.newsList.append(ev("m", utcAt(2024, 3, 5)));
    EXPECT_EQ(shownTitles(zero, dayAt(2024, 3, 5)), "m");
    EXPECT_EQ(shownTitles(zero, dayAt(2024, 3, 4)), "");
}

TEST(DayFilter, ZoneModeFollowsDaylightSaving) {
    ZoneGuard zone("America/New_York");
    AppState s;                                            // no GMTOffset: the zone's rules
    s.newsList.append(ev("w", utcAt(2024, 1, 15, 4, 30))); // 23:30 EST on the 14th
    s.newsList.append(ev("x", utcAt(2024, 3, 10, 4, 30))); // 23:30 EST on the 9th
    s.newsList.append(ev("y", utcAt(2024, 3, 11, 3, 30))); // 23:30 EDT on the 10th
    s.newsList.append(ev("z", utcAt(2024, 7, 1, 3)));      // 23:00 EDT on June 30
    // The same local 23:30 comes from 04:30 UTC under EST and from 03:30 UTC under EDT, so the
    // filter must use the offset in force at each event.
    EXPECT_EQ(shownTitles(s, dayAt(2024, 1, 14)), "w");
    EXPECT_EQ(shownTitles(s, dayAt(2024, 3, 9)), "x");
    EXPECT_EQ(shownTitles(s, dayAt(2024, 3, 10)), "y");
    EXPECT_EQ(shownTitles(s, dayAt(2024, 6, 30)), "z");
    EXPECT_EQ(shownTitles(s, dayAt(2024, 7, 1)), "");
}

TEST(DayFilter, ImpactFlags) {
    AppState s = fixedState(0);
    // Codes 1 to 4 follow lowNews, mediumNews, highNews and holidays in that order, as the
    // single-flag checks below show.
    for (std::uint8_t code = 0; code <= 5; ++code)
        s.newsList.append(ev(std::to_string(code), utcAt(2024, 3, 5, 10), code));
    const Day day = dayAt(2024, 3, 5);
    EXPECT_EQ(shownTitles(s, day), "012345");
    s.lowNews = s.mediumNews = s.highNews = s.holidays = false;
    EXPECT_EQ(shownTitles(s, day), "05"); // 0 and codes above 4 always pass
    s.lowNews = true;
    EXPECT_EQ(shownTitles(s, day), "015");
    s.lowNews = false;
    s.mediumNews = true;
    EXPECT_EQ(shownTitles(s, day), "025");
    s.mediumNews = false;
    s.highNews = true;
    EXPECT_EQ(shownTitles(s, day), "035");
    s.highNews = false;
    s.holidays = true;
    EXPECT_EQ(shownTitles(s, day), "045");
}

TEST(DayFilter, CurrencyPiecesMatchExactly) {
    AppState s = fixedState(0);
    const Instant t = utcAt(2024, 3, 5, 10);
    s.newsList.append(ev("u", t, impactHigh, "USD"));
    s.newsList.append(ev("e", t, impactHigh, "EUR"));
    s.newsList.append(ev("b", t, impactHigh, " EUR"));
    s.newsList.append(ev("A", t, impactHigh, "ALL"));
    // Matching is case-sensitive: "all" and "usd" pass no list, while "ALL" passes every list,
    // even an empty one.
    s.newsList.append(ev("l", t, impactHigh, "all"));
    s.newsList.append(ev("x", t, impactHigh, "usd"));
    const Day day = dayAt(2024, 3, 5);

    s.currencies = "USD, EUR"; // the second piece is " EUR"
    EXPECT_EQ(shownTitles(s, day), "ubA");
    s.currencies = "";
    EXPECT_EQ(shownTitles(s, day), "A");
    // The default list holds USD and EUR, so u and e pass again, but " EUR" does not.
    s.currencies = AppState().currencies;
    EXPECT_EQ(shownTitles(s, day), "ueA");
}

// Today's shown events at 08:30, 10:00 and 14:00.
class NextEvent : public testing::Test {
protected:
    void SetUp() override {
        s.gmtOffset = 0;
        s.newsList.append(ev("a", utcAt(2024, 3, 5, 8, 30)));
        s.newsList.append(ev("b", utcAt(2024, 3, 5, 10)));
        s.newsList.append(ev("h", utcAt(2024, 3, 5, 12), impactHigh, "JPY")); // not shown
        s.newsList.append(ev("c", utcAt(2024, 3, 5, 14)));
    }
    // The shown day is always today, so `now` decides whether the call is on the same day.
    std::int32_t runAt(LocalTime now) { return nextEventRule(s, today, now); }

    AppState s;
    const Day today = dayAt(2024, 3, 5);
};

TEST_F(NextEvent, PicksTheFirstEventNotPast) {
    s.currencies = "USD";
    struct Case {
        LocalTime now;
        std::int32_t row;
    };
    // Rows count shown events only. With currencies "USD" the JPY event is hidden, so c at 14:00
    // is row 2 though it is fourth in the list. An event exactly at `now` is still next, and once
    // the last one is past the answer is 0.
    const std::vector<Case> cases = {
        {at(2024, 3, 5, 8), 0},           {at(2024, 3, 5, 8, 30), 0},
        {at(2024, 3, 5, 8, 30, 0, 1), 1}, {at(2024, 3, 5, 9, 59, 59), 1},
        {at(2024, 3, 5, 10), 1},          {at(2024, 3, 5, 10, 0, 1), 2},
        {at(2024, 3, 5, 14), 2},          {at(2024, 3, 5, 14, 0, 1), 0},
        {at(2024, 3, 5, 23, 59, 59), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(decodeDateTime(c.now).hour);
        EXPECT_EQ(runAt(c.now), c.row);
    }
}

TEST_F(NextEvent, NoRowOffTodayOrWithoutEvents) {
    EXPECT_EQ(runAt(at(2024, 3, 5, 9)), 1);

    // Another day than today: no row, even though that day shows events.
    EXPECT_EQ(nextEventRule(s, today, at(2024, 3, 6, 9)), -1);

    s.newsList.clear();
    // An empty list gives -1, unlike a list whose events are all hidden, which gives 0 below.
    EXPECT_EQ(runAt(at(2024, 3, 5, 9)), -1);
}

TEST_F(NextEvent, FewOrNoShownEvents) {
    s.currencies = "CHF"; // nothing of today is shown, but the list is not empty
    EXPECT_EQ(runAt(at(2024, 3, 5, 9)), 0);

    s.currencies = "JPY"; // one event, past
    EXPECT_EQ(runAt(at(2024, 3, 5, 13)), 0);
}

TEST_F(NextEvent, EqualTimesGiveTheFirstOfThem) {
    s.newsList.clear();
    s.newsList.append(ev("a", utcAt(2024, 3, 5, 8)));
    s.newsList.append(ev("b", utcAt(2024, 3, 5, 9)));
    s.newsList.append(ev("c", utcAt(2024, 3, 5, 9), impactMedium));
    // b and c share 09:00, and the first of them in the list wins.
    EXPECT_EQ(runAt(at(2024, 3, 5, 8, 30)), 1);
}

// On a sorted list the filter looks only near the day; the answer must be that of a full pass.
TEST(DayFilter, WindowGivesTheFullPassResult) {
    // The fixed seed makes every run check the same lists.
    std::mt19937 rng(7);
    // Offsets of ±1000 hours lie far outside real zones and move events by about 41 days.
    const std::vector<std::optional<std::int32_t>> offsets = {std::nullopt, 0,   2,    -5,
                                                              14,           -12, 1000, -1000};
    const Day base = dayAt(2024, 3, 8);
    for (const char* zoneName : {"America/New_York", "Pacific/Auckland"}) {
        ZoneGuard zone(zoneName);
        for (const auto& offset : offsets) {
            for (bool sorted : {true, false}) {
                AppState s;
                s.gmtOffset = offset;
                s.currencies = "USD,EUR";
                // Each event gets an impact from 0 to 4, and about a third are GBP, which the
                // currency list leaves out.
                for (int i = 0; i < 3000; ++i) {
                    // Whole hours, half hours and odd milliseconds over +-60 days, many at
                    // midnight.
                    const std::chrono::hours span{static_cast<int>(rng() % 2880) - 1440};
                    // About a quarter of the events get up to 999 ms off the whole hour.
                    const Milliseconds jitter{rng() % 4 == 0 ? rng() % 1000 : 0};
                    s.newsList.append(ev("t", sameReadingUtc(LocalTime{base}) + span + jitter,
                                         static_cast<std::uint8_t>(rng() % 5),
                                         rng() % 3 ? "USD" : "GBP"));
                }
                if (sorted)
                    s.newsList.sortAll();
                // Confirms that the unsorted lists really are unsorted, so both ways through the
                // filter run.
                ASSERT_EQ(s.newsList.isSorted(), sorted);
                std::size_t shownSomewhere = 0;
                for (int d = -45; d <= 45; d += 3) {
                    // Shifting the day by offset / 24 follows the events when a large offset moves
                    // them, for example 1000 / 24 = 41 days.
                    const Day day = base + std::chrono::days{d + (offset ? *offset / 24 : 0)};
                    const DayFilter filter(s, day);
                    std::vector<std::size_t> full;
                    for (std::size_t i = 0; i < s.newsList.size(); ++i)
                        if (filter.visible(i))
                            full.push_back(i);
                    shownSomewhere += full.size();
                    ASSERT_EQ(filter.shownIndices(), full)
                        << (offset ? std::to_string(*offset) : zoneName) << " day " << d;
                }
                // Makes sure the comparison did not pass only on days that show nothing.
                EXPECT_GT(shownSomewhere, 300u); // the days looked at do hold events
            }
        }
    }
}

} // namespace
} // namespace pellory
