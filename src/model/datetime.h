#pragma once
// Times inside the program are whole milliseconds on std::chrono's clocks: an Instant is UTC (the
// clock, an event's feed time), a LocalTime is a wall-clock reading, a Day a local calendar day.

#include <chrono>
#include <cstdint>
#include <optional>

namespace pellory {

using Milliseconds = std::chrono::milliseconds;
using Instant = std::chrono::sys_time<Milliseconds>;
using LocalTime = std::chrono::local_time<Milliseconds>;
using Day = std::chrono::local_days;

// 1899-12-30: what a date never set reads as, and the file's "never" for LastUpdate.
inline constexpr Day kDayZero{std::chrono::year{1899} / 12 / 30};
inline constexpr LocalTime kTimeZero{kDayZero};

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The calendar day a local time falls on.
inline Day dayOf(LocalTime t) {
    return std::chrono::floor<std::chrono::days>(t);
}

bool isLeapYear(int year);
int daysInMonth(int year, int month);

// A valid date (year 1..9999); nullopt otherwise.
std::optional<Day> encodeDate(int year, int month, int day);
// Time of day for a valid time (h 0..23, m/s 0..59, ms 0..999); nullopt otherwise.
std::optional<Milliseconds> encodeTime(int hour, int minute, int second, int millisecond);
std::optional<LocalTime> encodeDateTime(const DateTimeParts& p);

DateTimeParts decodeDateTime(LocalTime t);

// Whole seconds since 1970-01-01 00:00 UTC, a half going to the even neighbour.
std::int64_t toUnixSeconds(Instant t);
// 0001-01-01 00:00:00 and 9999-12-31 23:59:59 UTC: the seconds a calendar date can hold, and so
// the only ones read from outside (in milliseconds, far larger counts would overflow).
inline constexpr std::int64_t kFirstCalendarSecond = -62135596800;
inline constexpr std::int64_t kLastCalendarSecond = 253402300799;
inline constexpr bool isCalendarSecond(std::int64_t seconds) {
    return seconds >= kFirstCalendarSecond && seconds <= kLastCalendarSecond;
}
// For seconds a calendar can hold (years 1..9999 and a little beyond).
Instant fromUnixSeconds(std::int64_t seconds);
inline Instant fromUnixMs(std::int64_t ms) {
    return Instant{Milliseconds{ms}};
}
inline std::int64_t toUnixMs(Instant t) {
    return t.time_since_epoch().count();
}

// The same clock reading on the other scale: a feed time shown as it stands, or a wall-clock
// time taken as UTC.
inline LocalTime sameReadingLocal(Instant t) {
    return LocalTime{t.time_since_epoch()};
}
inline Instant sameReadingUtc(LocalTime t) {
    return Instant{t.time_since_epoch()};
}

// ISO 8601: 1..53, weeks begin on Monday, week 1 holds the year's first Thursday.
int isoWeekNumber(Day d);
// The Monday that begins the ISO week of d.
Day isoWeekMonday(Day d);

} // namespace pellory
