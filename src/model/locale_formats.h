#pragma once
// The user's date and time formats, read once from the C library's locale (or fixed in tests).
// Every rule that formats or parses a date or time takes one of these.

#include "model/datetime.h"

#include <optional>
#include <string>
#include <string_view>

namespace pellory {

enum class DateOrder { MDY, DMY, YMD };

struct LocaleFormats {
    // Short date: day, month and year in `dateOrder`, separated by `dateSeparator`; the year is
    // always written with four digits (a two-digit pattern is widened so no date moves a century).
    DateOrder dateOrder = DateOrder::MDY;
    std::string dateSeparator = "/";
    bool dayLeadingZero = false;
    bool monthLeadingZero = false;

    // Times: hours on a 12- or 24-hour clock, optionally with a leading zero, then minutes (and
    // seconds in the long form) after `timeSeparator`; on a 12-hour clock the designator follows
    // after one blank, or precedes the hour followed by one blank when `designatorFirst`.
    bool twelveHour = true;
    bool hourLeadingZero = false;
    std::string timeSeparator = ":";
    std::string amDesignator = "AM";
    std::string pmDesignator = "PM";
    bool designatorFirst = false;

    std::string decimalSeparator = ".";

    // Century given to a year read with one or two digits (fromCLocale: the current one).
    int twoDigitYearCentury = 2000;

    // Built from the process's LC_TIME/LC_NUMERIC (nl_langinfo); call after setlocale(LC_ALL, "").
    static LocaleFormats fromCLocale();
    // The same from the C library's pattern texts (strftime conversions), for any locale's data.
    static LocaleFormats fromPatterns(std::string_view dateFormat, std::string_view timeFormat,
                                      std::string_view timeFormatAmPm, std::string_view am,
                                      std::string_view pm, std::string_view radix,
                                      int century = 2000);
    // M/d/yyyy, h:mm:ss AM
    static LocaleFormats usLike();
    // dd.MM.yyyy, HH:mm:ss
    static LocaleFormats germanLike();

    std::string formatDate(LocalTime t) const;      // short date
    std::string formatShortTime(LocalTime t) const; // hours and minutes
    std::string formatLongTime(LocalTime t) const;  // hours, minutes, seconds
    // Short date, then one blank and the long time unless the time is 00:00:00 to the second.
    std::string formatDateTime(LocalTime t) const;

    // A date in the short date form; nullopt when it does not parse.
    std::optional<Day> parseDate(std::string_view text) const;
    // A date, a date followed by a time, or a time alone (on kDayZero); nullopt when it does not
    // parse.
    std::optional<LocalTime> parseDateTime(std::string_view text) const;
};

} // namespace pellory
