/*
 * Converts between calendar fields and the chrono types, with days since 1970-01-01 as the shared
 * scale. encodeDate and encodeTime check ranges before building values. decodeDateTime splits
 * milliseconds into a floored day and a time of day, then turns the day back into fields with
 * civilFromDays. The ISO week functions work from a Day's weekday.
 */
#include "model/datetime.h"

namespace pellory {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (valid for any int64 year in range).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counting years from March puts the leap day at the end of the year; era is the 400-year
    // cycle of 146097 days, floored for negative years. For 1970-01-01 this gives y 1969, era 4,
    // yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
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

// Like std::chrono::year_month_day, but with a year that does not wrap far from our era.
Civil civilFromDays(std::int64_t z) {
    // The inverse: adding 719468 moves day 0 to 0000-03-01, and a month below 3 belongs to the
    // next civil year. Day 0 gives doe 135080, yoe 369, doy 306 and mp 10, so month 1, day 1, year
    // 1970.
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

constexpr std::int64_t kMsPerDay = 86400000;
// Years that still fit an int; a time beyond them decodes to the defaults.
constexpr std::int64_t kMaxDecodableDays = 500000000000LL;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // Rounds toward negative infinity: floorDiv(-1, kMsPerDay) is -1, so one millisecond before
    // 1970 falls on the day before with 86399999 ms of day.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<Day> encodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        return std::nullopt;
    return Day{std::chrono::days{
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))}};
}

std::optional<Milliseconds> encodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return std::nullopt;
    return Milliseconds{((hour * 60LL + minute) * 60 + second) * 1000 + millisecond};
}

std::optional<LocalTime> encodeDateTime(const DateTimeParts& p) {
    const auto d = encodeDate(p.year, p.month, p.day);
    const auto t = encodeTime(p.hour, p.minute, p.second, p.millisecond);
    if (!d || !t)
        return std::nullopt;
    return LocalTime{*d} + *t;
}

DateTimeParts decodeDateTime(LocalTime t) {
    DateTimeParts p;
    const std::int64_t ms = t.time_since_epoch().count();
    const std::int64_t day = floorDiv(ms, kMsPerDay);
    // Out of range, the result keeps the defaults, 1899-12-30 00:00.
    if (day > kMaxDecodableDays || day < -kMaxDecodableDays)
        return p;
    const std::int64_t msOfDay = ms - day * kMsPerDay;
    const Civil c = civilFromDays(day);
    p.year = static_cast<int>(c.year);
    p.month = static_cast<int>(c.month);
    p.day = static_cast<int>(c.day);
    p.hour = static_cast<int>(msOfDay / 3600000);
    p.minute = static_cast<int>(msOfDay / 60000 % 60);
    p.second = static_cast<int>(msOfDay / 1000 % 60);
    p.millisecond = static_cast<int>(msOfDay % 1000);
    return p;
}

std::int64_t toUnixSeconds(Instant t) {
    return std::chrono::round<std::chrono::seconds>(t).time_since_epoch().count();
}

Instant fromUnixSeconds(std::int64_t seconds) {
    return Instant{std::chrono::seconds{seconds}};
}

int isoWeekNumber(Day d) {
    const std::int64_t thursday = isoWeekMonday(d).time_since_epoch().count() + 3;
    const Civil c = civilFromDays(thursday);
    const std::int64_t jan1 = daysFromCivil(c.year, 1, 1);
    // The Thursday of the week fixes its year. A Friday the first of January has its Thursday on
    // the 31st of December before, so it lies in that earlier year's last week.
    return static_cast<int>((thursday - jan1) / 7 + 1);
}

Day isoWeekMonday(Day d) {
    // iso_encoding: Monday 1 .. Sunday 7.
    return d - std::chrono::days{std::chrono::weekday{d}.iso_encoding() - 1};
}

} // namespace pellory
