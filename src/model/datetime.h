#pragma once
// Calendar arithmetic on TDateTime: a day count since 1899-12-30 whose fraction is the time of day.

#include <cstdint>
#include <optional>

namespace pellory {

using TDateTime = double;

// 1970-01-01 00:00 as a TDateTime.
inline constexpr TDateTime kUnixEpochDays = 25569.0;
inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kMsPerDay = 86400000.0;

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The date part: the value truncated toward zero.
TDateTime datePart(TDateTime t);

bool isLeapYear(int year);
int daysInMonth(int year, int month);

// Whole day for a valid date (year 1..9999); nullopt otherwise.
std::optional<TDateTime> encodeDate(int year, int month, int day);
// Fraction of a day for a valid time (h 0..23, m/s 0..59, ms 0..999); nullopt otherwise.
std::optional<double> encodeTime(int hour, int minute, int second, int millisecond);
// The one way an instant becomes a value: `day` whole days since 1899-12-30 plus `msOfDay`
// (0..86,399,999) milliseconds, as the double nearest to day + msOfDay / 86,400,000. Before
// 1899-12-30 (negative days) the fraction is subtracted, so that it still reads as the time of
// day. Every path that builds a value for an instant goes through here, so one instant always
// gives the bit-identical value and equal events compare equal.
TDateTime timeValue(std::int64_t day, std::int64_t msOfDay);
// Date plus time of day (as made by encodeDate and encodeTime), through timeValue.
TDateTime combineDateTime(TDateTime date, double time);
std::optional<TDateTime> encodeDateTime(const DateTimeParts& p);

// Back to parts; the time of day is rounded to the millisecond.
DateTimeParts decodeDateTime(TDateTime t);

// (t - 25569) * 86400, rounded half to even.
std::int64_t toUnixSeconds(TDateTime t);
// The value of a Unix second, through timeValue.
TDateTime fromUnixSeconds(std::int64_t seconds);
// Milliseconds since 1970-01-01 00:00 of a value read as UTC, read to the millisecond (0 for
// a value that is not finite; saturated far beyond any calendar date).
std::int64_t toUnixMs(TDateTime t);
// The value of a Unix millisecond, through timeValue.
TDateTime fromUnixMs(std::int64_t ms);
// t moved by a number of milliseconds, read to the millisecond first, through timeValue.
TDateTime addMilliseconds(TDateTime t, std::int64_t ms);

// ISO 8601: 1..53, weeks begin on Monday, week 1 holds the year's first Thursday.
int isoWeekNumber(TDateTime t);
// The Monday that begins the ISO week of t's date.
TDateTime isoWeekMonday(TDateTime t);

} // namespace pellory
