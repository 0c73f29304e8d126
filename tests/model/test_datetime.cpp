/*
 * Tests the calendar code. LocalTime values count days from kDayZero, 1899-12-30, plus a time of
 * day, and Instant values are UTC. sameReadingUtc and sameReadingLocal map between the two, and
 * the tests check that they keep the date and clock figures. The checks cover day numbers at known
 * dates, rejected input, times before day zero, millisecond carries, half-to-even rounding of Unix
 * seconds, agreement of every way of building an instant, and ISO weeks.
 */
#include "model/datetime.h"
#include "test_dates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pellory {
namespace {

using std::chrono::days;
using test::at;
using test::dayAt;

TEST(DateTime, EncodesKnownDayNumbers) {
    struct Case {
        int y, m, d;
        int fromDayZero; // days since 1899-12-30
    };
    // Example: 1900-01-01 is day 2, two days past 1899-12-30. 1970-01-01 is day 25569.
    const std::vector<Case> cases = {
        {1899, 12, 30, 0},       {1900, 1, 1, 2},      {1970, 1, 1, 25569},
        {2000, 1, 1, 36526},     {2024, 2, 29, 45351}, {1, 1, 1, -693593},
        {9999, 12, 31, 2958465}, {1899, 12, 29, -1},   {1600, 3, 1, -109511},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        // encodeDate yields a value only for valid dates. Decoding the day number must give the
        // same date back.
        ASSERT_TRUE(encodeDate(c.y, c.m, c.d));
        EXPECT_EQ(*encodeDate(c.y, c.m, c.d), kDayZero + days{c.fromDayZero});
        const DateTimeParts p = decodeDateTime(LocalTime{kDayZero + days{c.fromDayZero}});
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
    }
}

// Years run from 1 through 9999. 1900 is a century not divisible by 400, so it has no February 29,
// while 2000 does. Times need hour < 24, minute and second < 60, and millisecond < 1000.
TEST(DateTime, RejectsInvalidDatesAndTimes) {
    EXPECT_FALSE(encodeDate(2023, 2, 29));
    EXPECT_FALSE(encodeDate(1900, 2, 29)); // not a leap year
    EXPECT_TRUE(encodeDate(2000, 2, 29));
    EXPECT_FALSE(encodeDate(2024, 13, 1));
    EXPECT_FALSE(encodeDate(2024, 4, 31));
    EXPECT_FALSE(encodeDate(2024, 1, 0));
    EXPECT_FALSE(encodeDate(0, 1, 1));
    EXPECT_FALSE(encodeDate(10000, 1, 1));
    EXPECT_FALSE(encodeTime(24, 0, 0, 0));
    EXPECT_FALSE(encodeTime(0, 60, 0, 0));
    EXPECT_FALSE(encodeTime(0, 0, 60, 0));
    EXPECT_FALSE(encodeTime(0, 0, 0, 1000));
    EXPECT_FALSE(encodeDateTime({2024, 1, 1, -1, 0, 0, 0}));
}

// Before day zero the day count is negative, yet the time of day still counts forward from that
// date's midnight: 06:00 on 1899-12-29 decodes as hour 6 on the 29th.
TEST(DateTime, TimesBefore1899CountForwardFromTheirDate) {
    const LocalTime early = at(1899, 12, 29, 6);
    EXPECT_EQ(dayOf(early), dayAt(1899, 12, 29));
    DateTimeParts p = decodeDateTime(early);
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 6);

    p = decodeDateTime(at(1899, 12, 30, 12));
    EXPECT_EQ(p.year, 1899);
    EXPECT_EQ(p.month, 12);
    EXPECT_EQ(p.day, 30);
    EXPECT_EQ(p.hour, 12);

    p = decodeDateTime(at(1850, 6, 15, 10, 20, 30, 400));
    EXPECT_EQ(p.year, 1850);
    EXPECT_EQ(p.month, 6);
    EXPECT_EQ(p.day, 15);
    EXPECT_EQ(p.hour, 10);
    EXPECT_EQ(p.minute, 20);
    EXPECT_EQ(p.second, 30);
    EXPECT_EQ(p.millisecond, 400);
}

TEST(DateTime, DecodeCarriesIntoTheNextDay) {
    const LocalTime day{dayAt(2024, 2, 29)};
    DateTimeParts p = decodeDateTime(day + days{1});
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 1);
    EXPECT_EQ(p.hour, 0);
    EXPECT_EQ(p.millisecond, 0);

    p = decodeDateTime(day + days{1} - Milliseconds{1});
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.second, 59);
    EXPECT_EQ(p.millisecond, 999);

    // Negative day counts: the last millisecond of 1899-12-29, then 1899-12-30.
    p = decodeDateTime(kTimeZero - Milliseconds{1});
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.millisecond, 999);
    p = decodeDateTime(kTimeZero);
    EXPECT_EQ(p.year, 1899);
    EXPECT_EQ(p.day, 30);
    EXPECT_EQ(p.hour, 0);

    // Every millisecond of a day decodes to itself, near the epoch and at the calendar's end.
    for (const LocalTime start : {day, LocalTime{dayAt(9999, 12, 31)}}) {
        // Steps of 997 ms, a prime, reach varied milliseconds, seconds and minutes across the
        // 86,400,000 ms of a day. The fields must rebuild the exact offset and stay on the same
        // day.
        for (int ms = 0; ms < 86400000; ms += 997) {
            p = decodeDateTime(start + Milliseconds{ms});
            ASSERT_EQ(((p.hour * 60 + p.minute) * 60 + p.second) * 1000 + p.millisecond, ms);
            ASSERT_EQ(dayOf(start + Milliseconds{ms}), dayOf(start));
        }
    }
}

TEST(DateTime, UnixSecondsRoundHalfToEven) {
    struct Case {
        std::int64_t ms;
        std::int64_t seconds;
    };
    // Example: 1500 ms is 1.5 s and rounds to the even 2, and 2500 ms also rounds to 2. -1500 goes
    // to -2, while 2400 and 2600 round to the nearest, 2 and 3.
    for (const auto& c : std::vector<Case>{{500, 0},
                                           {1500, 2},
                                           {2500, 2},
                                           {-500, 0},
                                           {-1500, -2},
                                           {2400, 2},
                                           {2600, 3},
                                           {0, 0},
                                           {-2600, -3}}) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(toUnixSeconds(fromUnixMs(c.ms)), c.seconds);
    }
    // 86400 seconds after the Unix epoch is the start of the day after 1970-01-01.
    EXPECT_EQ(fromUnixSeconds(86400), Instant{std::chrono::sys_days{days{1}}});

    // Whole seconds survive the trip both ways, beyond 2038 and before 1970 too.
    for (std::int64_t s :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, std::int64_t{1709643907},
          std::int64_t{2147483648}, std::int64_t{4102444800}, std::int64_t{-2208988800},
          std::int64_t{253402300799}})
        EXPECT_EQ(toUnixSeconds(fromUnixSeconds(s)), s) << s;
}

// One instant, one value: every way of building it gives the same time, so that an event read
// back from the settings file equals the same event fetched again.
TEST(DateTime, EveryPathGivesTheSameValueForAnInstant) {
    const Day monday = dayAt(2026, 12, 7);
    const std::int64_t mondaySeconds = 1796601600; // 2026-12-07 00:00 UTC
    int checked = 0;
    // Every minute of a week, at four different seconds, is built four ways and compared against
    // fromUnixSeconds.
    for (std::int64_t minute = 0; minute < 7 * 1440; ++minute) {
        for (const int second : {0, 1, 37, 59}) {
            const std::int64_t s = mondaySeconds + minute * 60 + second;
            const int day = static_cast<int>(minute / 1440);
            const int h = static_cast<int>(minute / 60 % 24), mi = static_cast<int>(minute % 60);
            const Instant fromFile = fromUnixSeconds(s);
            // The feed reader's path: a date, then a time of day.
            const Instant fromFeed =
                sameReadingUtc(LocalTime{monday + days{day}} + *encodeTime(h, mi, second, 0));
            const Instant fromParts =
                sameReadingUtc(*encodeDateTime({2026, 12, 7 + day, h, mi, second, 0}));
            // Adding the elapsed milliseconds to the week's first instant must land on the same
            // value as building the instant directly.
            const Instant moved =
                sameReadingUtc(LocalTime{monday}) + Milliseconds{(s - mondaySeconds) * 1000};
            ASSERT_EQ(fromFeed, fromFile) << s;
            ASSERT_EQ(fromParts, fromFile) << s;
            ASSERT_EQ(moved, fromFile) << s;
            ASSERT_EQ(toUnixSeconds(fromFile), s);
            ++checked;
        }
    }
    // 7 days × 1440 minutes × 4 seconds shows that the loops did all their work.
    EXPECT_EQ(checked, 7 * 1440 * 4);
}

TEST(DateTime, InstantsBefore1899MapLikeTheFeedBuildsThem) {
    struct Case {
        std::int64_t seconds;
        int y, mo, d, h, mi, s;
    };
    // The first case is 1899-12-30 00:00 UTC, day zero. The rest step across it and reach back to
    // 1800 and the year 1.
    const std::vector<Case> cases = {
        {-2209161600, 1899, 12, 30, 0, 0, 0},
        {-2209161600 + 43200, 1899, 12, 30, 12, 0, 0},
        {-2209161600 - 86400, 1899, 12, 29, 0, 0, 0},
        {-2209161600 - 86400 + 21600, 1899, 12, 29, 6, 0, 0},
        {-2209161600 - 1, 1899, 12, 29, 23, 59, 59},
        {-2209161600 - 2 * 86400 + 64800, 1899, 12, 28, 18, 0, 0},
        {-2208988800 - 1, 1899, 12, 31, 23, 59, 59},
        {-5364662400 + 3723, 1800, 1, 1, 1, 2, 3},
        {-62135596800, 1, 1, 1, 0, 0, 0},
        {-62135596800 + 86399, 1, 1, 1, 23, 59, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const Instant fromFeed =
            sameReadingUtc(LocalTime{*encodeDate(c.y, c.mo, c.d)} + *encodeTime(c.h, c.mi, c.s, 0));
        const Instant fromFile = fromUnixSeconds(c.seconds);
        EXPECT_EQ(fromFile, fromFeed);
        EXPECT_EQ(sameReadingUtc(*encodeDateTime({c.y, c.mo, c.d, c.h, c.mi, c.s, 0})), fromFeed);
        EXPECT_EQ(toUnixSeconds(fromFile), c.seconds);
        // Going back through sameReadingLocal and decodeDateTime must give the same date and time
        // fields.
        const DateTimeParts p = decodeDateTime(sameReadingLocal(fromFile));
        EXPECT_EQ((std::vector<int>{p.year, p.month, p.day, p.hour, p.minute, p.second}),
                  (std::vector<int>{c.y, c.mo, c.d, c.h, c.mi, c.s}));
        // Moving across 1899-12-30 keeps the layout on both sides.
        EXPECT_EQ(fromFile + days{1}, fromUnixSeconds(c.seconds + 86400));
        EXPECT_EQ(fromFile - std::chrono::seconds{1}, fromUnixSeconds(c.seconds - 1));
    }
}

TEST(DateTime, IsoWeekAtYearEnds) {
    struct Case {
        int y, m, d, week;
    };
    // Example: 2015-12-28 is in week 53 of 2015, and 2016-01-03 still is. 2018-12-31 and
    // 2019-12-30 already belong to week 1 of the following year.
    const std::vector<Case> cases = {
        {2015, 12, 27, 52}, {2015, 12, 28, 53}, {2016, 1, 1, 53}, {2016, 1, 3, 53},
        {2016, 1, 4, 1},    {2020, 12, 31, 53}, {2021, 1, 3, 53}, {2021, 1, 4, 1},
        {2018, 12, 30, 52}, {2018, 12, 31, 1},  {2019, 1, 1, 1},  {2019, 12, 30, 1},
        {2026, 12, 31, 53}, {2015, 3, 2, 10},   {2016, 3, 7, 10}, {2024, 6, 15, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(isoWeekNumber(dayAt(c.y, c.m, c.d)), c.week);
        // The same answer at 23:59:59 shows that dayOf drops the time of day.
        EXPECT_EQ(isoWeekNumber(dayOf(at(c.y, c.m, c.d, 23, 59, 59))), c.week);
    }
}

TEST(DateTime, IsoWeekMondayIsTheMondayOnOrBeforeTheDay) {
    struct Case {
        int y, m, d;
        int my, mm, md;
    };
    const std::vector<Case> cases = {
        {2026, 12, 14, 2026, 12, 14},                               // a Monday is its own
        {2026, 12, 17, 2026, 12, 14}, {2026, 12, 20, 2026, 12, 14}, // Sunday ends the week
        {2027, 1, 1, 2026, 12, 28},                                 // across the year's end
        {1899, 12, 30, 1899, 12, 25},                               // day zero, a Saturday
        {1899, 12, 24, 1899, 12, 18},                               // before it: negative days
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        // The 1899 cases check that this also holds on negative day numbers.
        EXPECT_EQ(isoWeekMonday(dayAt(c.y, c.m, c.d)), dayAt(c.my, c.mm, c.md));
        EXPECT_EQ(isoWeekMonday(dayOf(at(c.y, c.m, c.d, 23, 59, 59))), dayAt(c.my, c.mm, c.md));
    }
}

} // namespace
} // namespace pellory
