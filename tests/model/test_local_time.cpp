/*
 * Checks the conversions between UTC instants and local wall-clock readings. localTimeOf applies
 * either a fixed whole-hour offset or the current zone's rules, and LocalTimeConverter must agree
 * with it value for value. The file also tests standardOffsetHours, eventLocalTime under the app's
 * offset setting, localToUtc, and the round trip through Unix milliseconds. The zone cases rely on
 * ZoneGuard making the named zone current for its scope. Results are compared as text to the
 * millisecond.
 */
#include "model/local_time.h"
#include "test_dates.h"

#include "zone_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellory {
namespace {

using test::ZoneGuard;

using test::at;
using test::utcAt;

// Writes every part down to milliseconds at fixed widths, so a failure shows the whole reading.
// The 23 characters fit easily in 64 bytes.
std::string text(LocalTime t) {
    const DateTimeParts p = decodeDateTime(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second, p.millisecond);
    return buf;
}

// Prints an instant by the reading sameReadingLocal gives it; this labels UTC inputs in trace
// messages.
std::string text(Instant t) {
    return text(sameReadingLocal(t));
}

// 22:00 UTC plus 2 h crosses into the next day, and 03:00 UTC minus 5 h falls back to the previous
// evening. Milliseconds pass through unchanged.
TEST(LocalTime, FixedOffsetShiftsWholeHours) {
    EXPECT_EQ(text(localTimeOf(utcAt(2024, 3, 5, 22), 2)), "2024-03-06 00:00:00.000");
    EXPECT_EQ(text(localTimeOf(utcAt(2024, 3, 5, 3), -5)), "2024-03-04 22:00:00.000");
    const Instant gmt = utcAt(2024, 3, 5, 13, 5, 7, 250);
    EXPECT_EQ(text(localTimeOf(gmt, 0)), "2024-03-05 13:05:07.250");
    EXPECT_EQ(text(localTimeOf(gmt, 7)), "2024-03-05 20:05:07.250");
    EXPECT_EQ(text(localTimeOf(gmt, 11)), "2024-03-06 00:05:07.250");
    // A fixed offset ignores the zone's daylight saving.
    ZoneGuard zone("America/New_York");
    // New York runs at UTC-4 in July, yet the offset -5 turns 12:00 UTC into 07:00, not 08:00.
    EXPECT_EQ(text(localTimeOf(utcAt(2024, 7, 1, 12), -5)), "2024-07-01 07:00:00.000");
}

TEST(LocalTime, ZoneRulesAcrossThe2024Switches) {
    struct Case {
        const char* zone;
        Instant gmt;
        const char* local;
    };
    // New York springs forward at 07:00 UTC on 10 March, so 06:59:59.500 UTC still reads
    // 01:59:59.500 and 07:00 reads 03:00. On 3 November both 05:30 and 06:30 UTC read 01:30, the
    // repeated hour. London switches at 01:00 UTC in both directions. Kolkata's half-hour offset
    // turns 20:00 into 01:30 the next day.
    const std::vector<Case> cases = {
        {"America/New_York", utcAt(2024, 3, 10, 6, 30), "2024-03-10 01:30:00.000"},
        {"America/New_York", utcAt(2024, 3, 10, 6, 59, 59, 500), "2024-03-10 01:59:59.500"},
        {"America/New_York", utcAt(2024, 3, 10, 7), "2024-03-10 03:00:00.000"},
        {"America/New_York", utcAt(2024, 3, 10, 7, 30), "2024-03-10 03:30:00.000"},
        {"America/New_York", utcAt(2024, 11, 3, 5, 30), "2024-11-03 01:30:00.000"},
        {"America/New_York", utcAt(2024, 11, 3, 6, 30), "2024-11-03 01:30:00.000"},
        {"America/New_York", utcAt(2024, 7, 1, 3), "2024-06-30 23:00:00.000"},
        {"America/New_York", utcAt(2024, 1, 15, 4, 30), "2024-01-14 23:30:00.000"},
        {"Europe/London", utcAt(2024, 3, 31, 0, 30), "2024-03-31 00:30:00.000"},
        {"Europe/London", utcAt(2024, 3, 31, 1, 30), "2024-03-31 02:30:00.000"},
        {"Europe/London", utcAt(2024, 10, 27, 0, 30), "2024-10-27 01:30:00.000"},
        {"Europe/London", utcAt(2024, 10, 27, 1, 30), "2024-10-27 01:30:00.000"},
        {"Europe/London", utcAt(2024, 6, 30, 23, 15, 0, 1), "2024-07-01 00:15:00.001"},
        {"Asia/Kolkata", utcAt(2024, 1, 1, 20), "2024-01-02 01:30:00.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << text(c.gmt));
        ZoneGuard zone(c.zone);
        EXPECT_EQ(text(localTimeOf(c.gmt, std::nullopt)), c.local);
        // A converter built with no fixed offset must give the same reading as localTimeOf in the
        // same zone.
        EXPECT_EQ(text(LocalTimeConverter(std::nullopt)(c.gmt)), c.local);
    }
}

TEST(LocalTime, ConverterGivesExactlyTheSameValues) {
    const std::vector<std::pair<const char*, Instant>> around = {
        {"America/New_York", utcAt(2024, 3, 10, 7)},
        {"America/New_York", utcAt(2024, 11, 3, 6)},
        {"Europe/London", utcAt(2024, 3, 31, 1)},
        {"Europe/London", utcAt(2024, 10, 27, 1)},
        {"Australia/Lord_Howe", utcAt(2024, 4, 6, 15)},    // a half-hour step
        {"Australia/Adelaide", utcAt(2024, 4, 6, 16, 30)}, // inside a UTC hour
        {"America/St_Johns", utcAt(2024, 3, 10, 5, 30)},
    };
    // Around each switch the converter is checked against localTimeOf. The switches include a
    // half-hour step and switches that do not fall on a UTC hour.
    for (const auto& [name, at] : around) {
        SCOPED_TRACE(name);
        ZoneGuard zone(name);
        // One converter serves every instant in the zone, and the second pass repeats the same
        // instants. Anything the converter keeps between calls must therefore leave its answers
        // unchanged.
        const LocalTimeConverter convert(std::nullopt);
        // Every 7 minutes and a quarter second over six hours each side, back and forth.
        for (int pass = 0; pass < 2; ++pass)
            for (int k = -52; k <= 52; ++k) {
                // k runs from -52 to 52 in steps of 420 s (7 minutes), so the points reach 52 × 7
                // = 364 minutes on each side. The extra 250 ms keeps them off whole seconds.
                const Instant gmt = at + std::chrono::seconds{k * 420} + Milliseconds{250};
                ASSERT_EQ(convert(gmt), localTimeOf(gmt, std::nullopt)) << text(gmt);
            }
    }
    // With a fixed -5 offset the converter must also match localTimeOf, here over 100 evenly
    // spaced instants from 15 March 2023.
    const LocalTimeConverter fixed(std::optional<std::int32_t>(-5));
    for (int k = 0; k < 100; ++k) {
        const Instant gmt = utcAt(2023, 3, 15) + Milliseconds{k * 1183680};
        ASSERT_EQ(fixed(gmt), localTimeOf(gmt, -5));
    }
}

// The expected values are the zone's offset outside daylight saving, truncated to whole hours. St
// John's at -3:30 gives -3, Kolkata at +5:30 gives 5, and London gives 0 even though it runs at +1
// in summer.
TEST(LocalTime, StandardOffsetIgnoresDaylightSavingAndTruncates) {
    const std::vector<std::pair<const char*, std::int32_t>> cases = {
        {"America/New_York", -5},
        {"Europe/London", 0},
        {"Europe/Berlin", 1},
        {"Asia/Kolkata", 5},
        {"America/St_Johns", -3},
        {"Australia/Sydney", 10},
        {"UTC", 0},
    };
    for (const auto& [name, hours] : cases) {
        ZoneGuard zone(name);
        EXPECT_EQ(standardOffsetHours(), hours) << name;
    }
}

TEST(LocalTime, EventLocalTimeFollowsTheSetting) {
    ZoneGuard zone("Europe/London");
    AppState s;
    const NewsEvent n{"t", "GBP", utcAt(2024, 7, 1, 12), impactHigh};
    // With the offset left unset, a default AppState follows the zone, so 12:00 UTC in London's
    // July reads 13:00.
    EXPECT_EQ(text(eventLocalTime(n, s)), "2024-07-01 13:00:00.000");
    // Setting gmtOffset to 0 pins the reading to UTC whatever the zone.
    s.gmtOffset = 0;
    EXPECT_EQ(text(eventLocalTime(n, s)), "2024-07-01 12:00:00.000");
}

TEST(LocalTime, AWallClockTimeNamesItsInstantAcrossEveryChange) {
    // Local time in, the instant (as UTC) out: the first of a repeated hour, and a time the
    // spring gap skips read with the offset before it.
    struct Case {
        const char* zone;
        LocalTime local;
        Instant utc;
    };
    // Berlin skips 02:00 to 03:00 on 29 March 2026. 02:30 is read at the earlier +1 and gives
    // 01:30 UTC, while 03:00 at +2 gives 01:00 UTC, so the skipped time lands later than the first
    // valid one. In October 02:30 occurs twice; the first occurrence, at +2, is 00:30 UTC.
    const Case cases[] = {
        {"Europe/Berlin", at(2026, 1, 10, 12, 0), utcAt(2026, 1, 10, 11, 0)},
        {"Europe/Berlin", at(2026, 7, 10, 12, 0), utcAt(2026, 7, 10, 10, 0)},
        {"Europe/Berlin", at(2026, 3, 29, 1, 59, 59), utcAt(2026, 3, 29, 0, 59, 59)},
        {"Europe/Berlin", at(2026, 3, 29, 2, 30), utcAt(2026, 3, 29, 1, 30)}, // skipped
        {"Europe/Berlin", at(2026, 3, 29, 3, 0), utcAt(2026, 3, 29, 1, 0)},
        {"Europe/Berlin", at(2026, 10, 25, 2, 30), utcAt(2026, 10, 25, 0, 30)}, // twice: first
        {"Europe/Berlin", at(2026, 10, 25, 3, 0), utcAt(2026, 10, 25, 2, 0)},
        {"America/New_York", at(2026, 3, 8, 2, 30), utcAt(2026, 3, 8, 7, 30)}, // skipped
        {"America/New_York", at(2026, 3, 8, 3, 0), utcAt(2026, 3, 8, 7, 0)},
        {"America/New_York", at(2026, 11, 1, 1, 30), utcAt(2026, 11, 1, 5, 30)}, // twice: first
        {"America/New_York", at(2026, 11, 1, 2, 0), utcAt(2026, 11, 1, 7, 0)},
        {"UTC", at(1899, 12, 29, 18, 0), utcAt(1899, 12, 29, 18, 0)},
    };
    for (const Case& c : cases) {
        ZoneGuard zone(c.zone);
        EXPECT_EQ(localToUtc(c.local), c.utc) << c.zone << ' ' << text(c.local);
        // Each UTC instant must also survive the trip to Unix milliseconds and back.
        EXPECT_EQ(fromUnixMs(toUnixMs(c.utc)), c.utc) << text(c.utc);
    }
    // One second and 5 ms after the epoch is 1005, and instants before 1970 give negative counts.
    EXPECT_EQ(toUnixMs(utcAt(1970, 1, 1, 0, 0, 1, 5)), 1005);
    EXPECT_EQ(toUnixMs(utcAt(1969, 12, 31, 23, 59, 59)), -1000);
    // 1899-12-29 lies 25570 days before 1970-01-01, so its 18:00 is that many days back plus 18
    // hours.
    EXPECT_EQ(toUnixMs(utcAt(1899, 12, 29, 18, 0)), (-25569LL - 1) * 86400000 + 18 * 3600000);
}

} // namespace
} // namespace pellory
