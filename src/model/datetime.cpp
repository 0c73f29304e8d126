#include "model/datetime.h"

#include <cmath>
#include <limits>

namespace pellory {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (valid for any int64 year in range).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2 ? 1 : 0), m, d};
}

constexpr std::int64_t kUnixEpochDay = 25569;
constexpr std::int64_t kMsPerDayInt = 86400000;
// Beyond this many days the year no longer fits an int; such values decode to the epoch.
constexpr double kMaxDecodableDays = 5e11;
// Up to this many days, day * 86,400,000 + ms stays below 2^53 and so is exact as a double.
constexpr std::int64_t kMaxExactDays = 104000000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

struct DayAndMs {
    std::int64_t day;
    std::int64_t ms;
};

// The calendar day and the time of day to the millisecond; a time that rounds up to midnight
// belongs to the next day.
std::optional<DayAndMs> splitValue(TDateTime t) {
    if (!std::isfinite(t) || std::fabs(t) > kMaxDecodableDays)
        return std::nullopt;
    const double whole = std::trunc(t);
    // Before 1899-12-30 the fraction still counts forward from midnight of the date part.
    DayAndMs r{static_cast<std::int64_t>(whole), std::llround(std::fabs(t - whole) * kMsPerDay)};
    if (r.ms >= kMsPerDayInt) {
        r.ms -= kMsPerDayInt;
        ++r.day;
    }
    return r;
}

} // namespace

TDateTime timeValue(std::int64_t day, std::int64_t msOfDay) {
    if (day > kMaxExactDays || day < -kMaxExactDays) {
        // Far beyond any calendar date; the nearest value is not worth a wider integer here.
        const double fraction = static_cast<double>(msOfDay) / kMsPerDay;
        return day < 0 ? static_cast<double>(day) - fraction : static_cast<double>(day) + fraction;
    }
    // Both operands are exact, so the one division rounds once, to the nearest value.
    const std::int64_t ms = day < 0 ? day * kMsPerDayInt - msOfDay : day * kMsPerDayInt + msOfDay;
    return static_cast<double>(ms) / kMsPerDay;
}

TDateTime datePart(TDateTime t) {
    return std::trunc(t);
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<TDateTime> encodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        return std::nullopt;
    const std::int64_t unixDay =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return static_cast<TDateTime>(unixDay + kUnixEpochDay);
}

std::optional<double> encodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return std::nullopt;
    const double ms = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond;
    return ms / kMsPerDay;
}

TDateTime combineDateTime(TDateTime date, double time) {
    return timeValue(static_cast<std::int64_t>(date), std::llround(time * kMsPerDay));
}

std::optional<TDateTime> encodeDateTime(const DateTimeParts& p) {
    const auto d = encodeDate(p.year, p.month, p.day);
    if (!d || !encodeTime(p.hour, p.minute, p.second, p.millisecond))
        return std::nullopt;
    const std::int64_t ms = ((p.hour * 60LL + p.minute) * 60 + p.second) * 1000 + p.millisecond;
    return timeValue(static_cast<std::int64_t>(*d), ms);
}

DateTimeParts decodeDateTime(TDateTime t) {
    DateTimeParts p;
    const auto split = splitValue(t);
    if (!split)
        return p;
    const std::int64_t ms = split->ms;
    const Civil c = civilFromDays(split->day - kUnixEpochDay);
    p.year = static_cast<int>(c.year);
    p.month = static_cast<int>(c.month);
    p.day = static_cast<int>(c.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    return p;
}

std::int64_t toUnixSeconds(TDateTime t) {
    // Before 1899-12-30 the fraction runs forward from the date part: -1.25 is -0.75 days from
    // the origin (exact: both terms are within a factor of two of each other).
    const double linear = t <= -1.0 ? 2.0 * std::trunc(t) - t : t;
    const double x = (linear - kUnixEpochDays) * kSecondsPerDay;
    if (std::isnan(x))
        return 0;
    // 2^63 as a double; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (x >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    if (x < -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    // Half to even, independent of the floating-point environment's rounding mode. x is within
    // the range of int64 here, so the conversion truncates it exactly; floor and the parity
    // follow from that (a save converts thousands of times).
    std::int64_t lower = static_cast<std::int64_t>(x);
    if (static_cast<double>(lower) > x)
        --lower;
    const double rest = x - static_cast<double>(lower); // exact: within one unit of each other
    if (rest > 0.5 || (rest == 0.5 && (lower & 1) != 0)) {
        if (lower == std::numeric_limits<std::int64_t>::max())
            return lower;
        ++lower;
    }
    return lower;
}

TDateTime fromUnixSeconds(std::int64_t seconds) {
    constexpr std::int64_t kSecondsPerDayInt = 86400;
    const std::int64_t day = floorDiv(seconds, kSecondsPerDayInt);
    return timeValue(day + kUnixEpochDay, (seconds - day * kSecondsPerDayInt) * 1000);
}

std::int64_t toUnixMs(TDateTime t) {
    if (std::isnan(t))
        return 0;
    // About 290 million years either way: past that, milliseconds no longer fit 64 bits.
    constexpr double kMaxDays = 1e11;
    if (std::fabs(t) > kMaxDays)
        return t > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    const auto split = splitValue(t);
    // Before 1899-12-30 the fraction still counts forward from the date part (see splitValue).
    return (split->day - kUnixEpochDay) * kMsPerDayInt + split->ms;
}

TDateTime fromUnixMs(std::int64_t ms) {
    const std::int64_t day = floorDiv(ms, kMsPerDayInt);
    return timeValue(day + kUnixEpochDay, ms - day * kMsPerDayInt);
}

TDateTime addMilliseconds(TDateTime t, std::int64_t ms) {
    const auto split = splitValue(t);
    if (!split || split->day > kMaxExactDays || split->day < -kMaxExactDays)
        return t + static_cast<double>(ms) / kMsPerDay;
    const std::int64_t instant = split->day * kMsPerDayInt + split->ms + ms;
    const std::int64_t day = floorDiv(instant, kMsPerDayInt);
    return timeValue(day, instant - day * kMsPerDayInt);
}

int isoWeekNumber(TDateTime t) {
    const DateTimeParts p = decodeDateTime(t);
    const std::int64_t day =
        daysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day));
    // 1970-01-01 was a Thursday; Monday = 0.
    const std::int64_t weekday = ((day % 7) + 7 + 3) % 7;
    const std::int64_t thursday = day - weekday + 3;
    const Civil c = civilFromDays(thursday);
    const std::int64_t jan1 = daysFromCivil(c.year, 1, 1);
    return static_cast<int>((thursday - jan1) / 7 + 1);
}

TDateTime isoWeekMonday(TDateTime t) {
    const std::int64_t day = static_cast<std::int64_t>(datePart(t));
    // Day 0, 1899-12-30, was a Saturday; Monday = 0.
    const std::int64_t weekday = ((day % 7) + 7 + 5) % 7;
    return static_cast<TDateTime>(day - weekday);
}

} // namespace pellory
