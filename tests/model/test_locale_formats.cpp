/*
 * Checks LocaleFormats, which writes and reads dates and times by a locale's rules. The formats
 * come from three places: the fixed US-like and German-like sets, sets built from C library
 * strftime patterns by fromPatterns, and numeric dates taken from CLDR patterns in ICU syntax.
 * Writing goes through the four format methods. parseDateTime and parseDate read text back
 * leniently, into a LocalTime or nothing. A time with no date lands on 1899-12-30. Several tests
 * also check, through dateSource, where the date form came from.
 */
#include "model/locale_formats.h"
#include "test_dates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace pellory {
namespace {

using test::at;

// One point in time, with the four texts each formatter must write for it.
struct FormatCase {
    LocalTime t;
    std::string date, shortTime, longTime, dateTime;
};

// Each case is labelled by its full date-time text, so a failure names the case that broke.
void expectFormats(const LocaleFormats& f, const std::vector<FormatCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dateTime);
        EXPECT_EQ(f.formatDate(c.t), c.date);
        EXPECT_EQ(f.formatShortTime(c.t), c.shortTime);
        EXPECT_EQ(f.formatLongTime(c.t), c.longTime);
        EXPECT_EQ(f.formatDateTime(c.t), c.dateTime);
    }
}

// formatDateTime leaves the time out only when the value is midnight to the second. at(2024, 12,
// 31) therefore writes the date alone, while 00:00:30 keeps its time. The year is padded to four
// digits, as 0987 shows.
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

// The same midnight rule holds in 24-hour form, with day, month and hour zero-padded.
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

// designatorFirst puts the designator before the hour when writing. The reader matches designators
// without regard to case, before or after the time. It still takes a plain pm after the custom
// words are set.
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

// The accepted forms show what the reader allows: leading zeros, lower case or no space before the
// designator, 24-hour times, padding blanks, two-digit years, and - or . between date parts. The
// refused forms show what it still checks: impossible dates, a missing year, mixed separators,
// five-digit years, trailing text, a date run into a time, PM after hour 13, minute 60, hour 24,
// and year-first order.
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
    // parseDate takes a date alone and refuses text that carries a time.
    EXPECT_EQ(us.parseDate("3/5/2024"), at(2024, 3, 5));
    EXPECT_EQ(us.parseDate("3/5/2024 1:05 PM"), std::nullopt);
}

// Day-first order holds even with slashes, so 12.31.2024 fails on month 31. A US-style 12-hour
// time still reads.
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

// Every value from year 1 to 9999 that each of the three sets writes must read back to itself. The
// date alone must read back to that day at midnight.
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
    // date, time and ampm are the strftime patterns given for the date, the time and the 12-hour
    // time, and am and pm are the designators. The three texts that follow are what the built
    // formats must write for t.
    struct Case {
        const char *name, *date, *time, *ampm, *am, *pm;
        std::string dateText, timeText, shortTime;
    };
    const LocalTime t = at(2024, 3, 5, 13, 5, 7);
    // C's %y still writes four digits, as 03/05/2024 shows. %r takes the 12-hour pattern given as
    // ampm, so the ja_JP 12-hour case writes the designator first. %P writes the designator in
    // lower case. %-d and %e drop padding, and %Z and %z are dropped with their blank. A time
    // pattern without seconds gets them after the minutes, with the same separator.
    const std::vector<Case> cases = {
        {"C", "%m/%d/%y", "%H:%M:%S", "%I:%M:%S %p", "AM", "PM", "03/05/2024", "13:05:07", "13:05"},
        {"en_US", "%m/%d/%Y", "%r", "%I:%M:%S %p", "AM", "PM", "03/05/2024", "01:05:07 PM",
         "01:05 PM"},
        {"de_DE", "%d.%m.%Y", "%T", "", "", "", "05.03.2024", "13:05:07", "13:05"},
        {"en_GB", "%d/%m/%y", "%T", "%l:%M:%S %P %Z", "am", "pm", "05/03/2024", "13:05:07",
         "13:05"},
        {"cs_CZ", "%-d.%-m.%Y", "%H:%M:%S", "", "", "", "5.3.2024", "13:05:07", "13:05"},
        {"fi_FI", "%d.%m.%Y", "%H.%M.%S", "", "", "", "05.03.2024", "13.05.07", "13.05"},
        {"sv_SE", "%Y-%m-%d", "%H:%M:%S", "", "", "", "2024-03-05", "13:05:07", "13:05"},
        {"12h, no zero", "%D", "%l:%M:%S %P", "", "AM", "PM", "03/05/2024", "1:05:07 pm",
         "1:05 pm"},
        // Every text around the fields is the locale's own, blanks and units included.
        {"ko_KR", "%Y년 %m월 %d일", "%H시 %M분 %S초", "%p %I시 %M분 %S초", "오전", "오후",
         "2024년 03월 05일", "13시 05분 07초", "13시 05분"},
        {"ja_JP", "%Y年%m月%d日", "%H時%M分%S秒", "%p%I時%M分%S秒", "午前", "午後",
         "2024年03月05日", "13時05分07秒", "13時05分"},
        {"ja_JP, 12 hours", "%Y年%m月%d日", "%r", "%p%I時%M分%S秒", "午前", "午後",
         "2024年03月05日", "午後01時05分07秒", "午後01時05分"},
        {"zh_SG", "%Y年%m月%d日", "%H时%M分%S秒 %Z", "", "上午", "下午", "2024年03月05日",
         "13时05分07秒", "13时05分"},
        {"sr_RS", "%d.%m.%Y.", "%T", "%T", "", "", "05.03.2024.", "13:05:07", "13:05"},
        {"fo_FO", "%d/%m-%Y", "%T", "", "", "", "05/03-2024", "13:05:07", "13:05"},
        {"ce_RU", "%Y.%d.%m", "%T", "", "", "", "2024.05.03", "13:05:07", "13:05"},
        // Blank padding is no part of the date or the time.
        {"bg_BG", "%e.%m.%Y", "%k:%M:%S", "", "", "", "5.03.2024", "13:05:07", "13:05"},
        // Without seconds in the pattern, they follow as the minutes do; no time zone.
        {"nb_NO", "%d. %b %Y", "kl. %H.%M %z", "", "", "", "3/5/2024", "kl. 13.05.07", "kl. 13.05"},
        {"ar_EG", "%d %b, %Y", "%Z %I:%M:%S %p", "%Z %I:%M:%S %p", "ص", "م", "3/5/2024",
         "01:05:07 م", "01:05 م"},
        // Names, eras and the locale's own digits leave the fallback (CLDR's, in fromLocale).
        {"th_TH", "%d/%m/%Ey", "%H:%M:%S", "", "AM", "PM", "3/5/2024", "13:05:07", "13:05"},
        {"fa_IR", "%Oy/%Om/%Od", "%OH:%OM:%OS", "", "", "", "3/5/2024", "13:05:07", "13:05"},
        {"ms_MY, no designators", "%A %d %b %Y", "%I:%M:%S %p %Z", "", "", "", "3/5/2024",
         "01:05:07 PM", "01:05 PM"},
        {"ampm first", "%Y/%m/%d", "%p %I:%M:%S", "", "AM", "PM", "2024/03/05", "PM 01:05:07",
         "PM 01:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = LocaleFormats::fromPatterns(c.date, c.time, c.ampm, c.am, c.pm, ".");
        EXPECT_EQ(f.formatDate(t), c.dateText);
        EXPECT_EQ(f.formatLongTime(t), c.timeText);
        EXPECT_EQ(f.formatShortTime(t), c.shortTime);
        // The date is Fallback exactly when the pattern held more than numeric fields. In this
        // table that is when the expected text is the fallback's 3/5/2024; otherwise the date is
        // CLibrary.
        EXPECT_EQ(f.dateSource,
                  c.dateText == "3/5/2024" ? DateSource::Fallback : DateSource::CLibrary);
        // Every written date and time must read back. The short time must also read back, with
        // seconds zero.
        EXPECT_EQ(f.parseDateTime(c.dateText + " " + c.timeText), t);
        EXPECT_EQ(f.parseDateTime(c.dateText + " " + c.shortTime), at(2024, 3, 5, 13, 5));
        // A time alone, unless it reads as a date too (13.05.07 in fi_FI).
        if (!f.parseDate(c.timeText)) {
            EXPECT_EQ(f.parseDateTime(c.timeText), at(1899, 12, 30, 13, 5, 7));
        }
    }
    // A two-digit year reads into the century given.
    const auto f = LocaleFormats::fromPatterns("%d/%m/%y", "%T", "", "", "", ".", 2100);
    EXPECT_EQ(f.parseDate("5/3/24"), at(2124, 3, 5));
}

// The reader stays lenient with the texts of the locale's own form: they may be left out or
// spaced otherwise, and the usual separators still read.
TEST(LocaleFormats, ReadsTheLocalesOwnFormsLeniently) {
    // None of these sets has a 12-hour pattern. The cases show that the locale's unit texts may be
    // missing at the end, spaced differently or replaced by the usual separators. A separator in
    // the wrong slot, a date run straight into a time, a unit text with no field, or units out of
    // order is refused.
    const auto ja =
        LocaleFormats::fromPatterns("%Y年%m月%d日", "%H時%M分%S秒", "", "午前", "午後", ".");
    const auto ko =
        LocaleFormats::fromPatterns("%Y년 %m월 %d일", "%H시 %M분 %S초", "", "오전", "오후", ".");
    const auto nb = LocaleFormats::fromPatterns("%d.%m.%Y", "kl. %H.%M %z", "", "", "", ",");
    const auto fo = LocaleFormats::fromPatterns("%d/%m-%Y", "%T", "", "", "", ",");
    struct Case {
        const LocaleFormats& f;
        std::string text;
        std::optional<LocalTime> value;
    };
    const Case cases[] = {
        {ja, "2024年3月5日", at(2024, 3, 5)},
        {ja, "2024-03-05 13:05:07", at(2024, 3, 5, 13, 5, 7)},
        {ja, "2024年03月05日 午後1時05分", at(2024, 3, 5, 13, 5)},
        {ja, "2024年03月05日 1:05 PM", at(2024, 3, 5, 13, 5)},
        {ja, "24年03月05日", at(2024, 3, 5)},
        {ja, "2024年03月05", at(2024, 3, 5)},
        {ja, "2024年03-05", std::nullopt},
        {ja, "2024年03月05日13時05分", std::nullopt},
        {ja, "13時05分07", at(1899, 12, 30, 13, 5, 7)},
        {ja, "13時05秒", std::nullopt},
        {ko, "2024년03월05일 13시05분07초", at(2024, 3, 5, 13, 5, 7)},
        {ko, "2024 년 3 월 5 일", at(2024, 3, 5)},
        {nb, "5.3.2024 13.05.07", at(2024, 3, 5, 13, 5, 7)},
        {nb, "05.03.2024 kl. 13.05", at(2024, 3, 5, 13, 5)},
        {nb, "5/3/2024 kl.13:05", at(2024, 3, 5, 13, 5)},
        {nb, "kl. 13.05", at(1899, 12, 30, 13, 5)},
        {nb, "5.3.2024 kl.", std::nullopt},
        {fo, "05/03-2024", at(2024, 3, 5)},
        {fo, "05/03/2024", at(2024, 3, 5)},
        {fo, "05-03/2024", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.f.parseDateTime(c.text), c.value);
    }
}

// CLDR's patterns come in ICU's syntax: quoted literals, marks and units are texts; the year is
// always written with four digits; a name, an era or a missing field is no numeric date.
TEST(LocaleFormats, CldrDatePatterns) {
    // A date pattern is taken only when d, M and y each appear once, numeric and separated. Quoted
    // text, including an escaped quote, becomes literal, and yy still writes four digits.
    const LocalTime t = at(2024, 3, 5, 13, 5, 7);
    struct Case {
        const char* pattern;
        std::optional<std::string> date;
    };
    const Case cases[] = {
        {"d.M.y", "5.3.2024"},
        {"d\u200F/M\u200F/y", "5\u200F/3\u200F/2024"},
        {"d.MM.y 'г'.", "5.03.2024 г."},
        {"y/M/d", "2024/3/5"},
        {"dd/MM/yy", "05/03/2024"},
        {"y年M月d日", "2024年3月5日"},
        {"d 'de' M 'de' y", "5 de 3 de 2024"},
        {"''d''/M/y", "'5'/3/2024"},
        {"y.dd.MM", "2024.05.03"},
        {"d MMM y", std::nullopt},
        {"d/M/y G", std::nullopt},
        {"d/M", std::nullopt},
        {"dM/y", std::nullopt},
        {"d/M/y/d", std::nullopt},
        {"d/M/y 'y2'", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        LocaleFormats f = LocaleFormats::usLike();
        const bool taken = applyCldrDatePattern(f, c.pattern);
        EXPECT_EQ(taken, c.date.has_value());
        // A refused pattern leaves the set unchanged, so the US fallback date stays. Either way,
        // the written date must read back as the day of t.
        EXPECT_EQ(f.formatDate(t), c.date.value_or("3/5/2024"));
        EXPECT_EQ(f.parseDate(f.formatDate(t)), dayOf(t));
    }
}

TEST(LocaleFormats, IcuLocaleIds) {
    const std::string calendar = "@calendar=gregorian;numbers=latn";
    // icuLocaleId drops the encoding and turns a script modifier into a script subtag before the
    // region. Other modifiers are dropped. C, POSIX and the empty name all map to en_US_POSIX. The
    // Gregorian calendar and Latin digits are always appended.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nb_NO.UTF-8", "nb_NO"},
        {"ar_EG.utf8", "ar_EG"},
        {"sr_RS@latin", "sr_Latn_RS"},
        {"sr_RS.UTF-8@latin", "sr_Latn_RS"},
        {"uz_UZ.UTF-8@cyrillic", "uz_Cyrl_UZ"},
        {"ks_IN@devanagari", "ks_Deva_IN"},
        {"ca_ES.UTF-8@valencia", "ca_ES"},
        {"C", "en_US_POSIX"},
        {"C.UTF-8", "en_US_POSIX"},
        {"POSIX", "en_US_POSIX"},
        {"", "en_US_POSIX"},
        {"eo", "eo"},
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(icuLocaleId(name), id + calendar) << name;
}

TEST(LocaleFormats, CldrDateOnlyWhereIcuKnowsTheLanguage) {
    EXPECT_EQ(cldrNumericDatePattern("nb_NO.UTF-8"), "d.M.y");
    EXPECT_EQ(cldrNumericDatePattern("th_TH.UTF-8"), "d/M/y"); // Gregorian, not Buddhist
    // ICU would answer these from the root or from its default locale.
    EXPECT_EQ(cldrNumericDatePattern("xx_YY.UTF-8"), std::nullopt);
    EXPECT_EQ(cldrNumericDatePattern("aa_DJ.UTF-8"), std::nullopt);
    // ICU has Belarusian, but not in the Latin script.
    EXPECT_EQ(cldrNumericDatePattern("be_BY@latin"), std::nullopt);

    // Where the C library's date is numeric, ICU is not asked.
    LocaleFormats f = LocaleFormats::fromPatterns("%d.%m.%Y", "%T", "", "", "", ",");
    f.localeName = "nb_NO.UTF-8";
    // Here the C pattern is numeric, so dateSource stays CLibrary and the written date stays
    // 05.03.2024.
    f.takeCldrDate();
    EXPECT_EQ(f.dateSource, DateSource::CLibrary);
    EXPECT_EQ(f.formatDate(at(2024, 3, 5)), "05.03.2024");
    // Where it is not, ICU's answer is taken, or the fallback stays.
    for (const auto& [name, source, text] :
         {std::tuple{"nb_NO.UTF-8", DateSource::Cldr, "5.3.2024"},
          std::tuple{"xx_YY.UTF-8", DateSource::Fallback, "3/5/2024"}}) {
        // The month name from %b makes this C pattern non-numeric, so the fallback is in place
        // when takeCldrDate runs. A locale that ICU knows switches the date to d.M.y; an unknown
        // one keeps 3/5/2024.
        LocaleFormats g = LocaleFormats::fromPatterns("%d. %b %Y", "%T", "", "", "", ",");
        g.localeName = name;
        g.takeCldrDate();
        EXPECT_EQ(g.dateSource, source) << name;
        EXPECT_EQ(g.formatDate(at(2024, 3, 5)), text) << name;
    }
}

TEST(LocaleFormats, DotTimeSeparatorIsNotTakenForADate) {
    // With "." between hours and minutes, "." is no lenient date separator: "10.30" is a time.
    auto f = LocaleFormats::germanLike();
    // Each form has four texts: the one before the first field, the two between fields, and the
    // one after the last. Here the date uses slashes and the time uses dots.
    f.dateTexts = {"", "/", "/", ""};
    f.timeTexts = {"", ".", ".", ""};
    // Because . now separates time fields, 10.30.00 reads as 10:30 on 1899-12-30. The - separator
    // still reads as a date separator.
    EXPECT_EQ(f.parseDateTime("10.30.00"), at(1899, 12, 30, 10, 30));
    EXPECT_EQ(f.parseDateTime("10/05/2024 10.30"), at(2024, 5, 10, 10, 30));
    EXPECT_EQ(f.parseDateTime("10-05-2024"), at(2024, 5, 10));
}

TEST(LocaleFormats, FromTheProcessLocale) {
    // A test program never calls setlocale, so this is the C locale.
    const auto f = LocaleFormats::fromCLocale();
    EXPECT_EQ(f.dateOrder, DateOrder::MDY);
    EXPECT_EQ(f.dateTexts[1], "/");
    EXPECT_FALSE(f.twelveHour);
    EXPECT_EQ(f.decimalSeparator, ".");
    // In the C locale the month and day are zero-padded and the time runs in 24 hours.
    EXPECT_EQ(f.formatDateTime(at(2024, 3, 5, 13, 5, 7)), "03/05/2024 13:05:07");
    // Only that the century base for two-digit years is a whole century is checked.
    EXPECT_EQ(f.twoDigitYearCentury % 100, 0);
}

} // namespace
} // namespace pellory
