#pragma once
// The user's date and time formats, read once from the C library's locale (or fixed in tests).
// Every rule that formats or parses a date or time takes one of these.

#include "model/datetime.h"

#include <array>
#include <clocale>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>

namespace pellory {

enum class DateOrder { MDY, DMY, YMD, YDM };

// Where the short date came from: set by hand, the C library's own numeric pattern, CLDR's
// numeric pattern through ICU (where the C library's names a month or a weekday), or the
// M/d/yyyy fallback (where neither gives a numeric date).
enum class DateSource { Given, CLibrary, Cldr, Fallback };

struct LocaleFormats {
    // Short date: the texts before the first field, after the first, after the second and after
    // the third, around day, month and year in `dateOrder`. The year is always written with four
    // digits (a two-digit pattern is widened so no date moves a century).
    DateOrder dateOrder = DateOrder::MDY;
    std::array<std::string, 4> dateTexts{"", "/", "/", ""};
    bool dayLeadingZero = false;
    bool monthLeadingZero = false;

    // Times: the texts before the hour, after the hour, after the minutes and after the seconds;
    // hours on a 12- or 24-hour clock, optionally with a leading zero. On a 12-hour clock the
    // designator follows after `designatorGap`, or precedes the hour followed by it when
    // `designatorFirst`. A short time ends with the minutes, and keeps their unit where the
    // seconds carry one (13時05分).
    bool twelveHour = true;
    bool hourLeadingZero = false;
    std::array<std::string, 4> timeTexts{"", ":", ":", ""};
    std::string amDesignator = "AM";
    std::string pmDesignator = "PM";
    bool designatorFirst = false;
    std::string designatorGap = " ";

    std::string decimalSeparator = ".";

    // Century given to a year read with one or two digits (fromCLocale: the current one).
    int twoDigitYearCentury = 2000;

    DateSource dateSource = DateSource::Given;
    std::string localeName; // the LC_TIME locale the formats were read from

    // Built from the process's LC_TIME/LC_NUMERIC; call after setlocale(LC_ALL, ""). Where the
    // C library's date pattern is not numeric the fallback stands until takeCldrDate.
    static LocaleFormats fromCLocale();
    // Where the date is the fallback: CLDR's numeric date for `localeName`, through ICU. ICU's
    // pattern generator costs milliseconds: run it off the user-interface thread, before the
    // formats are first used.
    void takeCldrDate();
    // Both steps for a locale object and its LC_TIME name (for any installed locale).
    static LocaleFormats fromLocale(locale_t locale, std::string_view timeLocaleName);
    // The same from the C library's pattern texts (strftime conversions) alone: a date pattern
    // that is not numeric leaves the fallback (dateSource Fallback).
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

// ---- CLDR's numeric date, through ICU ----------------------------------------------------------

// The ICU locale id for a C library locale name: the codeset dropped, @latin, @cyrillic and
// @devanagari as scripts, C and POSIX as en_US_POSIX, always the Gregorian calendar and ASCII
// digits ("nb_NO.UTF-8" gives "nb_NO@calendar=gregorian;numbers=latn").
std::string icuLocaleId(std::string_view cLocaleName);
// CLDR's best pattern for a numeric year, month and day (ICU's pattern syntax, UTF-8) for a C
// library locale name; nullopt where ICU holds no data for its language, or none for the
// locale beyond the root's.
std::optional<std::string> cldrNumericDatePattern(std::string_view cLocaleName);
// The same answer read straight from the locale's CLDR data (its `yMd` entry, inherited along
// the locale's parents): nullopt where only the root locale holds one, where ICU's pattern
// generator weighs other patterns too, and where ICU has no data for the locale.
std::optional<std::string> cldrYmdEntry(std::string_view cLocaleName);
// Takes an ICU date pattern's order, texts and leading zeros into `f`; false (and `f` unchanged)
// for a pattern that is not day, month and year as numbers once each.
bool applyCldrDatePattern(LocaleFormats& f, std::string_view icuPattern);

} // namespace pellory
