/*
 * Tests parseFeedDateTime, which reads one string of date text, a blank and time text against a
 * LocaleFormats and a local 'now', and returns an optional Instant compared here with test::utcAt
 * values. A table pins down the grammar. Further tests show how 'now' fills a missing or two-digit
 * year and how locale designators and decimal separators are read. They also check that the feed
 * reader and LocaleFormats::parseDateTime agree on which designator a text means.
 */
#include "feed/feed_datetime.h"

#include "feed_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pellory {
namespace {

using test::at;
using test::utcAt;

// An empty expected marks text the parser must reject.
struct GrammarCase {
    const char* date;
    const char* time;
    std::optional<Instant> expected;
};

// Read as the reader does: date text, one blank, time text; "now" is 2024-06-01 in local time.
TEST(FeedDateTime, GrammarTable) {
    // 'now' supplies the year where the date has none, so '01-15' becomes 2024-01-15.
    const LocalTime now = at(2024, 6, 1, 12, 0);
    const LocaleFormats formats = test::englishFormats();
    const std::optional<Instant> none;
    // Some rows pin unusual readings: an empty date puts the time on 1899-12-30, a trailing zone
    // word as in '8:30am EST' is ignored without any shift, and a lone 'p' is no designator, so
    // the time stays 1:30 in the morning. A designator may stand before the time, blanks around
    // '-' and ':' are allowed, and '24:00' and '23:60' are out of range.
    const GrammarCase cases[] = {
        // Times.
        {"01-15-2016", "12:00am", utcAt(2016, 1, 15, 0, 0)},
        {"01-15-2016", "12:30pm", utcAt(2016, 1, 15, 12, 30)},
        {"01-15-2016", "1:30pm", utcAt(2016, 1, 15, 13, 30)},
        {"01-15-2016", "1:30 PM", utcAt(2016, 1, 15, 13, 30)},
        {"01-15-2016", "1pm", utcAt(2016, 1, 15, 13, 0)},
        {"01-15-2016", "13:30", utcAt(2016, 1, 15, 13, 30)},
        {"01-15-2016", "1:30:45pm", utcAt(2016, 1, 15, 13, 30, 45)},
        {"01-15-2016", "1:30:45.250pm", utcAt(2016, 1, 15, 13, 30, 45, 250)},
        {"01-15-2016", "0:30am", none},
        {"01-15-2016", "13:30pm", none},
        {"01-15-2016", "All Day", none},
        {"01-15-2016", "Tentative", none},
        {"01-15-2016", "", utcAt(2016, 1, 15)},
        {"", "1:30pm", utcAt(1899, 12, 30, 13, 30)},
        {"", "", none},
        {"01-15-2016", "8:30am EST", utcAt(2016, 1, 15, 8, 30)},
        {"01-15-2016", "1:30p", utcAt(2016, 1, 15, 1, 30)},
        {"01-15-2016", "pm 1:30", utcAt(2016, 1, 15, 13, 30)},
        {"01-15-2016", "AM12:05", utcAt(2016, 1, 15, 0, 5)},
        {"01-15-2016", "1:30 Pm", utcAt(2016, 1, 15, 13, 30)},
        {"01-15-2016", "23:59:59", utcAt(2016, 1, 15, 23, 59, 59)},
        {"01-15-2016", "24:00", none},
        {"01-15-2016", "23:60", none},
        {"01-15-2016", "1:", none},
        {"01-15-2016", "1:30:", none},
        {"01-15-2016", "1:30:45.", none},
        {"01-15-2016", "\t1:30pm", none}, // a tab is not a blank
        // Dates.
        {"01-15-16", "1:30pm", utcAt(2016, 1, 15, 13, 30)},
        {"01-15-016", "", utcAt(16, 1, 15)},
        {"01-01-0", "", utcAt(2000, 1, 1)},
        {"01-01-0000", "", none},
        {"01-01-0001", "", utcAt(1, 1, 1)},
        {"01-15", "1:30pm", utcAt(2024, 1, 15, 13, 30)},
        {"01-15", "", utcAt(2024, 1, 15)},
        {"01-15-", "1:30pm", none},
        {"01-15-2016-", "1:30pm", utcAt(2016, 1, 15, 13, 30)},
        {"02-30-2016", "1:30pm", none},
        {"13-01-2016", "", none},
        {"2016-01-15", "1:30pm", none},
        {"01/15/2016", "1:30pm", none},
        {"01 - 15 - 2016", "1 : 30 pm", utcAt(2016, 1, 15, 13, 30)},
        {"12-29-1899", "6:00am", utcAt(1899, 12, 29, 6)},
        {"12-30-1899", "6:00am", utcAt(1899, 12, 30, 6)},
        // Leap days.
        {"02-29-2016", "", utcAt(2016, 2, 29)},
        {"02-29-2015", "", none},
        {"02-29-1900", "", none},
        {"02-29-2000", "", utcAt(2000, 2, 29)},
        {"02-29", "", utcAt(2024, 2, 29)},
        // Five-digit numbers: four digits are taken, the fifth stays unread.
        {"01-15-20161", "", utcAt(2016, 1, 15, 1, 0)},
        {"01-15-2016", "12345", none},
        {"01-15-2016", "1:30:45.1234pm", none},
        {"00001-15-2016", "", none},
        {"", "00013:30", none},
    };
    for (const auto& c : cases) {
        // Joined by one blank, so an empty time leaves a trailing blank the parser must still
        // accept, as '01-15-2016 ' reading as midnight shows.
        const std::string joined = std::string(c.date) + " " + c.time;
        const auto got = parseFeedDateTime(joined, formats, now);
        if (!c.expected) {
            // gtest builds the streamed message only when the expectation fails, that is when got
            // holds a value, so dereferencing it there is defined.
            EXPECT_FALSE(got.has_value()) << '"' << joined << "\" gave " << toUnixMs(*got);
        } else if (!got) {
            // An unexpected miss is reported without touching the empty optional.
            ADD_FAILURE() << '"' << joined << "\" did not parse";
        } else {
            EXPECT_EQ(*got, *c.expected) << '"' << joined << '"';
        }
    }
}

// The same '16' gives 1916 when now is in 1999 and 2116 when now is in 2100, so the century
// follows now. '02-29' without a year takes now's year, so it fails in 2023 and parses in the leap
// year 2024.
TEST(FeedDateTime, TwoDigitYearAndMissingYearFollowNow) {
    const LocaleFormats formats = test::englishFormats();
    EXPECT_EQ(parseFeedDateTime("01-15-16 ", formats, at(1999, 12, 31)), utcAt(1916, 1, 15));
    EXPECT_EQ(parseFeedDateTime("01-15-16 ", formats, at(2100, 1, 1)), utcAt(2116, 1, 15));
    EXPECT_EQ(parseFeedDateTime("02-29 ", formats, at(2023, 6, 1)), std::nullopt);
    EXPECT_EQ(parseFeedDateTime("02-29 ", formats, at(2024, 6, 1)), utcAt(2024, 2, 29));
}

TEST(FeedDateTime, LocaleDesignatorsAndDecimalSeparator) {
    const LocalTime now = at(2024, 6, 1);
    // Starts from the English formats and swaps in other designators and a comma as the decimal
    // separator.
    LocaleFormats german = test::englishFormats();
    german.amDesignator = "vorm.";
    german.pmDesignator = "nachm.";
    german.decimalSeparator = ",";
    // The digits after the separator are counted as milliseconds, so ',5' gives 5 ms, just as
    // '.250' gives 250 ms in the table.
    EXPECT_EQ(parseFeedDateTime("01-15-2016 1:30:45,5 nachm.", german, now),
              utcAt(2016, 1, 15, 13, 30, 45, 5));
    // Matching ignores case, and the designator may stand before the time.
    EXPECT_EQ(parseFeedDateTime("01-15-2016 Nachm. 1:30", german, now), utcAt(2016, 1, 15, 13, 30));
    // The English 'pm' is still read in a locale with other designators.
    EXPECT_EQ(parseFeedDateTime("01-15-2016 1:30pm", german, now), utcAt(2016, 1, 15, 13, 30));
    // "." is not this locale's separator: the seconds end there and the rest is ignored.
    EXPECT_EQ(parseFeedDateTime("01-15-2016 1:30:45.5", german, now),
              utcAt(2016, 1, 15, 1, 30, 45));

    // A locale without designators: an empty text never matches, "AM"/"PM" still do.
    LocaleFormats none = test::englishFormats();
    none.amDesignator.clear();
    none.pmDesignator.clear();
    EXPECT_EQ(parseFeedDateTime("01-15-2016 13:30", none, now), utcAt(2016, 1, 15, 13, 30));
    EXPECT_EQ(parseFeedDateTime("01-15-2016 1:30 PM", none, now), utcAt(2016, 1, 15, 13, 30));

    // The morning texts are tried first: "AM" means morning even where it is the locale's PM.
    LocaleFormats odd = test::englishFormats();
    odd.amDesignator = "a.m.";
    odd.pmDesignator = "AM";
    EXPECT_EQ(parseFeedDateTime("01-15-2016 1:00 AM", odd, now), utcAt(2016, 1, 15, 1, 0));
}

// Each row swaps in a pair of designators in another script and reads a time against them. An
// expected hour of -1 means the text must be rejected, as a 24-hour '13:30' followed by an
// afternoon designator is.
TEST(FeedDateTime, DesignatorsOfOtherScriptsIgnoreCase) {
    const LocalTime now = at(2024, 6, 1);
    struct Case {
        const char* am;
        const char* pm;
        const char* text;
        int hour; // -1: skipped
        int minute;
    };
    const Case cases[] = {
        {"\xCF\x80\xCE\xBC", "\xCE\xBC\xCE\xBC", "1:30 \xCE\x9C\xCE\x9C", 13, 30}, // Greek MM
        {"\xCF\x80\xCE\xBC", "\xCE\xBC\xCE\xBC", "1:30 \xCE\xBC\xCE\x9C", 13, 30}, // mixed
        {"\xCF\x80\xCE\xBC", "\xCE\xBC\xCE\xBC", "\xCE\xA0\xCE\x9C 11:00", 11, 0}, // leading
        {"\xCF\x80\xCE\xBC", "\xCE\xBC\xCE\xBC", "12:00 \xCE\xA0\xCE\x9C", 0, 0},
        {"\xD0\x94\xD0\x9F", "\xD0\x9F\xD0\x9F", "1:30 \xD0\xBF\xD0\xBF", 13, 30}, // Cyrillic
        {"\xC3\xA5m", "\xC3\xA9m", "1:30 \xC3\x89M", 13, 30},                      // accented
        {"\xCF\x80\xCE\xBC", "\xCE\xBC\xCE\xBC", "1:30 \xCE\xBC\xCE\xBD", 1, 30},  // no match
        {"\xCF\x80\xCE\xBC", "\xCE\xBC\xCE\xBC", "13:30 \xCE\x9C\xCE\x9C", -1, 0}, // 13 with a PM
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LocaleFormats formats = test::englishFormats();
        formats.amDesignator = c.am;
        formats.pmDesignator = c.pm;
        // The date is fixed, so only the hour and minute vary between rows.
        const auto parsed = parseFeedDateTime(std::string("01-15-2016 ") + c.text, formats, now);
        if (c.hour < 0)
            EXPECT_EQ(parsed, std::nullopt);
        else
            EXPECT_EQ(parsed, utcAt(2016, 1, 15, c.hour, c.minute));
    }
}

// The feed's reader and the locale's reader take designators by one rule: a text one of them
// reads as afternoon the other must not read as morning.
TEST(FeedDateTime, TheFeedAndTheLocaleReadDesignatorsAlike) {
    const LocalTime now = at(2024, 6, 1);
    struct Case {
        const char* am;
        const char* pm;
        const char* time;
        int hour;
    };
    // The last two rows show the tie-breaks: with designators of one length the morning one wins,
    // and where one designator is a prefix of the other, the longer match 'AP' reads as afternoon.
    const Case cases[] = {
        {"AM", "PM", "1:30 pm", 13},
        {"\xCF\x80\xCE\xBC", "\xCE\xBC\xCE\xBC", "1:30 \xCE\x9C\xCE\x9C", 13}, // Greek, upper case
        {"a.m.", "AM", "1:30 AM", 1}, // one length: the morning wins
        {"A", "AP", "1:30 AP", 13},   // the longer wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        LocaleFormats formats = test::englishFormats();
        formats.amDesignator = c.am;
        formats.pmDesignator = c.pm;
        EXPECT_EQ(parseFeedDateTime(std::string("01-15-2016 ") + c.time, formats, now),
                  utcAt(2016, 1, 15, c.hour, 30));
        // LocaleFormats::parseDateTime reads the time alone onto kTimeZero, so both readers must
        // land on the same hour and thirty minutes.
        EXPECT_EQ(formats.parseDateTime(c.time),
                  kTimeZero + std::chrono::hours(c.hour) + std::chrono::minutes(30));
    }
}

} // namespace
} // namespace pellory
