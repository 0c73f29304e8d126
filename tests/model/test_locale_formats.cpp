#include "model/locale_formats.h"
#include "test_dates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pellory {
namespace {

using test::at;

struct FormatCase {
    LocalTime t;
    std::string date, shortTime, longTime, dateTime;
};

void expectFormats(const LocaleFormats& f, const std::vector<FormatCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dateTime);
        EXPECT_EQ(f.formatDate(c.t), c.date);
        EXPECT_EQ(f.formatShortTime(c.t), c.shortTime);
        EXPECT_EQ(f.formatLongTime(c.t), c.longTime);
        EXPECT_EQ(f.formatDateTime(c.t), c.dateTime);
    }
}

TEST(LocaleFormats, FormatsUsLike) {
    expectFormats(
        LocaleFormats::usLike(),
        {
            {at(2024, 3, 5, 13, 5, 7), "3/5/2024", "1:05 PM", "1:05:07 PM", "3/5/2024 1:05:07 PM"},
            {at(2024, 12, 31), "12/31/2024", "12:00 AM", "12:00:00 AM", "12/31/2024"},
            {at(2024, 12, 31, 12), "12/31/2024", "12:00 PM", "12:00:00 PM",
             "12/31/2024 12:00:00 PM"},
            {at(2024, 12, 31, 0, 30), "12/31/2024", "12:30 AM", "12:30:00 AM",
             "12/31/2024 12:30:00 AM"},
            // Seconds alone past midnight are a time to write.
            {at(2024, 12, 31, 0, 0, 30), "12/31/2024", "12:00 AM", "12:00:30 AM",
             "12/31/2024 12:00:30 AM"},
            {at(2024, 12, 31, 20, 5), "12/31/2024", "8:05 PM", "8:05:00 PM",
             "12/31/2024 8:05:00 PM"},
            // Milliseconds alone do not make a time worth writing.
            {at(2024, 12, 31, 0, 0, 0, 600), "12/31/2024", "12:00 AM", "12:00:00 AM", "12/31/2024"},
            // The last millisecond of a day is still that day.
            {at(2024, 12, 31, 23, 59, 59, 999), "12/31/2024", "11:59 PM", "11:59:59 PM",
             "12/31/2024 11:59:59 PM"},
            {at(987, 1, 2, 9, 8, 7), "1/2/0987", "9:08 AM", "9:08:07 AM", "1/2/0987 9:08:07 AM"},
        });
}

TEST(LocaleFormats, FormatsGermanLike) {
    expectFormats(
        LocaleFormats::germanLike(),
        {
            {at(2024, 3, 5, 13, 5, 7), "05.03.2024", "13:05", "13:05:07", "05.03.2024 13:05:07"},
            {at(2024, 12, 31), "31.12.2024", "00:00", "00:00:00", "31.12.2024"},
            {at(2024, 12, 31, 12), "31.12.2024", "12:00", "12:00:00", "31.12.2024 12:00:00"},
            {at(2024, 12, 31, 0, 30), "31.12.2024", "00:30", "00:30:00", "31.12.2024 00:30:00"},
            {at(2024, 12, 31, 0, 0, 30), "31.12.2024", "00:00", "00:00:30", "31.12.2024 00:00:30"},
            {at(2024, 1, 2, 8, 5), "02.01.2024", "08:05", "08:05:00", "02.01.2024 08:05:00"},
        });
}

TEST(LocaleFormats, DesignatorBeforeTheHour) {
    LocaleFormats f = LocaleFormats::usLike();
    f.designatorFirst = true;
    f.amDesignator = "vorm.";
    f.pmDesignator = "nachm.";
    EXPECT_EQ(f.formatShortTime(at(2024, 1, 1, 13, 5)), "nachm. 1:05");
    EXPECT_EQ(f.parseDateTime("NACHM. 1:05"), at(1899, 12, 30, 13, 5));
    EXPECT_EQ(f.parseDateTime("1/2/2024 vorm. 12:30:00"), at(2024, 1, 2, 0, 30));
    EXPECT_EQ(f.parseDateTime("1/2/2024 12:30 pm"), at(2024, 1, 2, 12, 30));
}

struct ParseCase {
    std::string text;
    std::optional<LocalTime> value;
};

void expectParses(const LocaleFormats& f, const std::vector<ParseCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(f.parseDateTime(c.text), c.value);
    }
}

TEST(LocaleFormats, ParsesUsLikeIncludingOriginalPlatformText) {
    const auto us = LocaleFormats::usLike();
    expectParses(us, {
                         {"3/5/2024", at(2024, 3, 5)},
                         {"3/5/2024 1:05:07 PM", at(2024, 3, 5, 13, 5, 7)},
                         {"03/05/2024 01:05:07 pm", at(2024, 3, 5, 13, 5, 7)},
                         {"12/31/2024 12:00:00 AM", at(2024, 12, 31)},
                         {"12/31/2024 12:00:00 PM", at(2024, 12, 31, 12)},
                         {"12/31/2024 12:30:00 am", at(2024, 12, 31, 0, 30)},
                         {"12/31/2024 12:30:00AM", at(2024, 12, 31, 0, 30)},
                         {"3/5/2024 13:05", at(2024, 3, 5, 13, 5)},
                         {"  3/5/2024  ", at(2024, 3, 5)},
                         {"3/5/24", at(2024, 3, 5)},
                         {"3-5-2024", at(2024, 3, 5)},
                         {"3.5.2024 8 PM", at(2024, 3, 5, 20)},
                         {"1:05 PM", at(1899, 12, 30, 13, 5)},
                         {"23:59:59", at(1899, 12, 30, 23, 59, 59)},
                         {"", std::nullopt},
                         {"2/30/2024", std::nullopt},
                         {"13/5/2024", std::nullopt},
                         {"3/5", std::nullopt},
                         {"3/5-2024", std::nullopt},
                         {"3/5/12345", std::nullopt},
                         {"3/5/2024x", std::nullopt},
                         {"3/5/20241:05", std::nullopt},
                         {"3/5/2024 13:05 PM", std::nullopt},
                         {"3/5/2024 1:60", std::nullopt},
                         {"24:00", std::nullopt},
                         {"2024-03-05", std::nullopt},
                     });
    EXPECT_EQ(us.parseDate("3/5/2024"), at(2024, 3, 5));
    EXPECT_EQ(us.parseDate("3/5/2024 1:05 PM"), std::nullopt);
}

TEST(LocaleFormats, ParsesGermanLike) {
    const auto de = LocaleFormats::germanLike();
    expectParses(de, {
                         {"05.03.2024", at(2024, 3, 5)},
                         {"5.3.2024 13:05:07", at(2024, 3, 5, 13, 5, 7)},
                         {"31.12.2024 00:00:00", at(2024, 12, 31)},
                         {"31.12.2024 12:00", at(2024, 12, 31, 12)},
                         {"31.12.2024 00:30", at(2024, 12, 31, 0, 30)},
                         {"05/03/2024", at(2024, 3, 5)},
                         {"05.03.2024 1:05 PM", at(2024, 3, 5, 13, 5)},
                         {"13:05", at(1899, 12, 30, 13, 5)},
                         {"31.02.2024", std::nullopt},
                         {"12.31.2024", std::nullopt},
                     });
}

TEST(LocaleFormats, WhatIsWrittenReadsBack) {
    const std::vector<LocalTime> values = {at(2024, 3, 5, 13, 5, 7),     at(2024, 12, 31),
                                           at(2024, 12, 31, 12),         at(2024, 12, 31, 0, 30),
                                           at(1850, 6, 15, 10, 20, 30),  at(1, 1, 1, 23, 59, 59),
                                           at(9999, 12, 31, 11, 59, 59), at(1899, 12, 30, 6)};
    for (const auto& f : {LocaleFormats::usLike(), LocaleFormats::germanLike(),
                          LocaleFormats::fromPatterns("%Y-%m-%d", "%H.%M.%S", "", "", "", ",")}) {
        for (LocalTime t : values) {
            const std::string text = f.formatDateTime(t);
            SCOPED_TRACE(text);
            EXPECT_EQ(f.parseDateTime(text), t);
            const DateTimeParts p = decodeDateTime(t);
            EXPECT_EQ(f.parseDate(f.formatDate(t)), encodeDate(p.year, p.month, p.day));
        }
    }
}

TEST(LocaleFormats, ReadFromLocalePatterns) {
    struct Case {
        const char *name, *date, *time, *ampm, *am, *pm;
        std::string dateText, timeText;
    };
    const LocalTime t = at(2024, 3, 5, 13, 5, 7);
    const std::vector<Case> cases = {
        {"C", "%m/%d/%y", "%H:%M:%S", "%I:%M:%S %p", "AM", "PM", "03/05/2024", "13:05:07"},
        {"en_US", "%m/%d/%Y", "%r", "%I:%M:%S %p", "AM", "PM", "03/05/2024", "01:05:07 PM"},
        {"de_DE", "%d.%m.%Y", "%T", "", "", "", "05.03.2024", "13:05:07"},
        {"en_GB", "%d/%m/%y", "%T", "%l:%M:%S %P %Z", "am", "pm", "05/03/2024", "13:05:07"},
        {"cs_CZ", "%-d.%-m.%Y", "%H:%M:%S", "", "", "", "5.3.2024", "13:05:07"},
        {"fi_FI", "%d.%m.%Y", "%H.%M.%S", "", "", "", "05.03.2024", "13.05.07"},
        {"sv_SE", "%Y-%m-%d", "%H:%M:%S", "", "", "", "2024-03-05", "13:05:07"},
        {"12h, no zero", "%D", "%l:%M:%S %P", "", "AM", "PM", "03/05/2024", "1:05:07 pm"},
        {"ko_KR", "%Y\xEB\x85\x84 %m\xEC\x9B\x94 %d\xEC\x9D\xBC",
         "%H\xEC\x8B\x9C %M\xEB\xB6\x84 %S\xEC\xB4\x88", "", "", "", "2024-03-05", "13:05:07"},
        {"ampm first", "%Y/%m/%d", "%p %I:%M:%S", "", "AM", "PM", "2024/03/05", "PM 01:05:07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = LocaleFormats::fromPatterns(c.date, c.time, c.ampm, c.am, c.pm, ".");
        EXPECT_EQ(f.formatDate(t), c.dateText);
        EXPECT_EQ(f.formatLongTime(t), c.timeText);
        EXPECT_EQ(f.parseDateTime(c.dateText + " " + c.timeText), t);
    }
    // A two-digit year reads into the century given.
    const auto f = LocaleFormats::fromPatterns("%d/%m/%y", "%T", "", "", "", ".", 2100);
    EXPECT_EQ(f.parseDate("5/3/24"), at(2124, 3, 5));
}

TEST(LocaleFormats, DotTimeSeparatorIsNotTakenForADate) {
    // With "." between hours and minutes, "." is no lenient date separator: "10.30" is a time.
    auto f = LocaleFormats::germanLike();
    f.dateSeparator = std::string("/"); // (not from a literal: GCC 12 -Wrestrict at -O3)
    f.timeSeparator = std::string(".");
    EXPECT_EQ(f.parseDateTime("10.30.00"), at(1899, 12, 30, 10, 30));
    EXPECT_EQ(f.parseDateTime("10/05/2024 10.30"), at(2024, 5, 10, 10, 30));
    EXPECT_EQ(f.parseDateTime("10-05-2024"), at(2024, 5, 10));
}

TEST(LocaleFormats, FromTheProcessLocale) {
    // A test program never calls setlocale, so this is the C locale.
    const auto f = LocaleFormats::fromCLocale();
    EXPECT_EQ(f.dateOrder, DateOrder::MDY);
    EXPECT_EQ(f.dateSeparator, "/");
    EXPECT_FALSE(f.twelveHour);
    EXPECT_EQ(f.decimalSeparator, ".");
    EXPECT_EQ(f.formatDateTime(at(2024, 3, 5, 13, 5, 7)), "03/05/2024 13:05:07");
    EXPECT_EQ(f.twoDigitYearCentury % 100, 0);
}

} // namespace
} // namespace pellory
