// Every installed UTF-8 locale, read as the program reads the user's locale: where the C
// library's date and time patterns are numeric, the program writes what strftime writes with
// them; everywhere the date is numeric, with year, month and day once each, and reads back.

#include "model/locale_formats.h"

#include "installed_locales.h"
#include "test_dates.h"

#include <gtest/gtest.h>
#include <unicode/dtptngen.h>
#include <unicode/uloc.h>
#include <unicode/ures.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellory {
namespace {

using test::at;

// 5 March 2024, 13:05:07: day, month, hour, minutes and seconds all tell apart.
const LocalTime kInstant = at(2024, 3, 5, 13, 5, 7);

std::string langinfo(locale_t locale, nl_item item) {
    const char* s = nl_langinfo_l(item, locale);
    return s ? s : "";
}

// The pattern to give strftime for the text the program should write: nullopt where the C
// library's pattern is not numeric (a name, an era, the locale's own digits, a time zone, no
// seconds, an empty designator). The program widens %y to four digits and drops the blank
// that %e, %k and %l pad with, so the pattern does the same.
std::optional<std::string> oraclePattern(std::string pattern, std::string_view ampm, bool date,
                                         bool designators) {
    std::string expanded;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            expanded += pattern[i];
            continue;
        }
        const char c = pattern[i + 1];
        if (c == 'D')
            expanded += "%m/%d/%y";
        else if (c == 'F')
            expanded += "%Y-%m-%d";
        else if (c == 'T')
            expanded += "%H:%M:%S";
        else if (c == 'R')
            expanded += "%H:%M";
        else if (c == 'r')
            expanded += ampm.empty() ? std::string("%I:%M:%S %p") : std::string(ampm);
        else
            expanded += pattern.substr(i, 2);
        ++i;
    }
    const std::string allowed = date ? "demyY" : "HkIlMSpP";
    std::string out;
    bool seconds = false;
    bool twelve = false;
    bool designator = false;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        if (expanded[i] != '%') {
            out += expanded[i];
            continue;
        }
        if (++i >= expanded.size())
            return std::nullopt;
        bool noPad = false;
        if (expanded[i] == '-' || expanded[i] == '_') {
            noPad = true;
            if (++i >= expanded.size())
                return std::nullopt;
        }
        const char c = expanded[i];
        if (allowed.find(c) == std::string::npos)
            return std::nullopt;
        seconds |= c == 'S';
        twelve |= c == 'I' || c == 'l';
        designator |= c == 'p' || c == 'P';
        out += c == 'y'                                    ? std::string("%Y")
               : noPad || c == 'e' || c == 'k' || c == 'l' ? std::string("%-") + c
                                                           : std::string("%") + c;
    }
    if (!date && (!seconds || designator != twelve || (designator && !designators)))
        return std::nullopt;
    return out;
}

std::string strftimeIn(locale_t locale, const std::string& pattern, LocalTime t) {
    const DateTimeParts p = decodeDateTime(t);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    char buffer[256];
    const std::size_t n = strftime_l(buffer, sizeof buffer, pattern.c_str(), &tm, locale);
    return std::string(buffer, n);
}

std::vector<std::string> digitRuns(std::string_view text) {
    std::vector<std::string> runs;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            ++j;
        runs.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return runs;
}

// Year, month and day once each, as numbers, and no other digit.
bool numericDate(std::string_view text) {
    auto runs = digitRuns(text);
    if (runs.size() != 3)
        return false;
    int year = 0, month = 0, day = 0;
    for (const std::string& run : runs) {
        year += run == "2024";
        month += run == "3" || run == "03";
        day += run == "5" || run == "05";
    }
    return year == 1 && month == 1 && day == 1;
}

struct Named {
    const char* locale;
    const char* date;
    const char* longTime;
    const char* shortTime;
};

// Written by hand from each locale's conventions: the oracle for the choice of pattern.
const Named kNamed[] = {
    {"nb_NO.UTF-8", "5.3.2024", "kl. 13.05.07", "kl. 13.05"},
    {"ja_JP.UTF-8", "2024年03月05日", "13時05分07秒", "13時05分"},
    {"zh_CN.UTF-8", "2024年03月05日", "13时05分07秒", "13时05分"},
    {"ko_KR.UTF-8", "2024년 03월 05일", "13시 05분 07초", "13시 05분"},
    {"bg_BG.UTF-8", "5.03.2024", "13:05:07", "13:05"},
    // Right-to-left marks keep the day, month and year in their order.
    {"ar_EG.UTF-8", "5\u200F/3\u200F/2024", "01:05:07 م", "01:05 م"},
    {"fa_IR.UTF-8", "2024/3/5", "13:05:07", "13:05"},
    {"th_TH.UTF-8", "5/3/2024", "13:05:07", "13:05"},
    {"fr_CA.UTF-8", "2024-03-05", "13:05:07", "13:05"},
    {"he_IL.UTF-8", "05/03/2024", "13:05:07", "13:05"},
    {"en_US.UTF-8", "03/05/2024", "01:05:07 PM", "01:05 PM"},
    {"de_DE.UTF-8", "05.03.2024", "13:05:07", "13:05"},
    {"en_GB.UTF-8", "05/03/2024", "13:05:07", "13:05"},
};

TEST(LocaleTable, NamedLocalesWriteTheirOwnForms) {
    for (const Named& row : kNamed) {
        SCOPED_TRACE(row.locale);
        const test::LocaleHandle locale = test::openLocale(row.locale);
        ASSERT_TRUE(locale) << "not installed (scripts/install-deps installs locales-all)";
        const LocaleFormats f = LocaleFormats::fromLocale(locale.get(), row.locale);
        EXPECT_EQ(f.formatDate(kInstant), row.date);
        EXPECT_EQ(f.formatLongTime(kInstant), row.longTime);
        EXPECT_EQ(f.formatShortTime(kInstant), row.shortTime);
        EXPECT_EQ(f.parseDateTime(f.formatDateTime(kInstant)), kInstant);
    }
}

TEST(LocaleTable, EveryInstalledLocaleWritesANumericDateThatReadsBack) {
    const std::vector<std::string> locales = test::installedUtf8Locales();
    ASSERT_GT(locales.size(), 250u) << "locales-all is not installed (scripts/install-deps)";
    std::size_t dateCompared = 0;
    std::size_t timeCompared = 0;
    std::map<DateSource, std::vector<std::string>> bySource;
    for (const std::string& name : locales) {
        SCOPED_TRACE(name);
        const test::LocaleHandle locale = test::openLocale(name);
        ASSERT_TRUE(locale);
        const LocaleFormats f = LocaleFormats::fromLocale(locale.get(), name);
        bySource[f.dateSource].push_back(name);

        const std::string date = f.formatDate(kInstant);
        const std::string longTime = f.formatLongTime(kInstant);
        const bool designators =
            !langinfo(locale.get(), AM_STR).empty() && !langinfo(locale.get(), PM_STR).empty();
        const std::string ampm = langinfo(locale.get(), T_FMT_AMPM);
        if (const auto pattern = oraclePattern(langinfo(locale.get(), D_FMT), ampm, true, true)) {
            EXPECT_EQ(date, strftimeIn(locale.get(), *pattern, kInstant)) << *pattern;
            EXPECT_EQ(f.dateSource, DateSource::CLibrary);
            ++dateCompared;
        }
        if (const auto pattern =
                oraclePattern(langinfo(locale.get(), T_FMT), ampm, false, designators)) {
            EXPECT_EQ(longTime, strftimeIn(locale.get(), *pattern, kInstant)) << *pattern;
            ++timeCompared;
        }
        EXPECT_TRUE(numericDate(date)) << date;
        EXPECT_EQ(f.parseDate(date), dayOf(kInstant)) << date;
        const std::string dateTime = f.formatDateTime(kInstant);
        EXPECT_EQ(f.parseDateTime(dateTime), kInstant) << dateTime;
        const std::string shortTime = date + " " + f.formatShortTime(kInstant);
        EXPECT_EQ(f.parseDateTime(shortTime), at(2024, 3, 5, 13, 5)) << shortTime;
    }
    std::string fallbacks;
    for (const std::string& name : bySource[DateSource::Fallback])
        fallbacks += " " + name;
    std::printf("locale table: %zu UTF-8 locales; the C library's date %zu (%zu compared with "
                "strftime), CLDR's %zu, the fallback %zu:%s; long times compared with strftime "
                "%zu\n",
                locales.size(), bySource[DateSource::CLibrary].size(), dateCompared,
                bySource[DateSource::Cldr].size(), bySource[DateSource::Fallback].size(),
                fallbacks.c_str(), timeCompared);
}

// ICU's own answer, the slow way: a language it lists among its locales and data for the
// locale, then the pattern generator's best pattern for a numeric year, month and day.
std::optional<std::string> generatorPattern(const std::string& cLocaleName) {
    const icu::Locale locale(icuLocaleId(cLocaleName).c_str());
    bool known = false;
    for (int32_t i = 0; i < uloc_countAvailable() && !known; ++i)
        known = icu::Locale(uloc_getAvailable(i)).getLanguage() ==
                std::string_view(locale.getLanguage());
    if (!known || *locale.getLanguage() == '\0')
        return std::nullopt;
    // Nor where ICU would take its default locale's data, as for be_BY@latin (no Latin-script
    // Belarusian in ICU): that answer depends on the environment, not on the locale asked for.
    UErrorCode status = U_ZERO_ERROR;
    ures_close(ures_open(nullptr, locale.getName(), &status));
    if (status == U_USING_DEFAULT_WARNING)
        return std::nullopt;
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return std::nullopt;
    std::string out;
    generator->getBestPattern(icu::UnicodeString(u"yMd"), status).toUTF8String(out);
    return out;
}

// The date pattern read from the locale data must be the generator's, in every locale (not only
// those that need it), and in ICU's locales whose `yMd` entry sits below a parent named in the
// data rather than the one the name's cut gives.
TEST(LocaleTable, CldrDataGivesThePatternGeneratorsAnswer) {
    std::vector<std::string> names = test::installedUtf8Locales();
    ASSERT_GT(names.size(), 250u) << "locales-all is not installed (scripts/install-deps)";
    for (const char* icuOnly : {"en_150", "en_AT", "en_IN", "es_MX", "pt_AO", "zh_Hant_HK",
                                "sr_Latn_BA", "nb_SJ", "xx_YY", "C"})
        names.emplace_back(icuOnly);
    std::size_t fromData = 0;
    std::size_t fromGenerator = 0;
    std::size_t unknown = 0;
    for (const std::string& name : names) {
        const std::optional<std::string> expected = generatorPattern(name);
        const std::optional<std::string> entry = cldrYmdEntry(name);
        EXPECT_EQ(cldrNumericDatePattern(name), expected) << name;
        if (entry && expected) {
            EXPECT_EQ(*entry, *expected) << name;
        }
        fromData += entry && expected;
        fromGenerator += !entry && expected;
        unknown += !expected;
    }
    std::printf("CLDR dates: %zu locales compared with ICU's pattern generator; read from the "
                "data %zu, from the generator %zu, no data for the language %zu\n",
                names.size(), fromData, fromGenerator, unknown);
}

// Where the entry is found: the locale's own language, a parent the data names (en_DK's is
// en_150, whose is en_001; nn's is no), or only the root, which is left to the generator.
TEST(LocaleTable, CldrYmdEntryAlongTheParents) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"nb_NO.UTF-8", "d.M.y"},   {"is_IS.UTF-8", "d.M.y"},      {"ms_MY.UTF-8", "d/M/y"},
        {"en_DK.UTF-8", "dd/MM/y"}, {"es_MX.UTF-8", "d/M/y"},      {"nn_NO.UTF-8", "d.M.y"},
        {"zh_TW.UTF-8", "y/M/d"},   {"sr_RS.UTF-8", "d. M. y."},   {"kl_GL.UTF-8", std::nullopt},
        {"C.UTF-8", "M/d/y"},       {"xx_YY.UTF-8", std::nullopt}, {"be_BY@latin", std::nullopt},
    };
    for (const auto& [name, entry] : cases)
        EXPECT_EQ(cldrYmdEntry(name), entry) << name;
}

} // namespace
} // namespace pellory
