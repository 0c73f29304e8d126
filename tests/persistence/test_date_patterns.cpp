// The file's dates read back as written: the record of the formats a save used comes back as
// those formats, and a load under any locale reads the notes and the last fetch time of a file
// written under any other.

#include "persistence/date_patterns.h"
#include "persistence/settings_file.h"

#include "installed_locales.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellory {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Pairs a SCOPED_TRACE label with the formats a case writes or reads under.
struct Named {
    const char* name;
    LocaleFormats formats;
};

// The four entries of dateTexts and timeTexts are the texts before, between and after the three
// fields. The outer two are cleared and both inner ones get the given separator. The separators
// used here hold field letters, a bar and a backslash, which the record must keep apart from its
// own pattern syntax and its '|' separators.
LocaleFormats withSeparators(LocaleFormats f, std::string date, std::string time) {
    f.dateTexts = {"", date, date, ""};
    f.timeTexts = {"", time, time, ""};
    return f;
}

// Puts the designator before the time and fills both designators with a bar and a backslash, so
// the record must carry those characters inside designator values as well.
LocaleFormats designatorFirst() {
    LocaleFormats f = LocaleFormats::usLike();
    f.designatorFirst = true;
    f.amDesignator = "vorm.|";
    f.pmDesignator = "nachm.\\";
    return f;
}

// Year, day, month order, with text before, between and after every field. Each text holds a field
// letter, a bar or a backslash, and designatorGap is empty.
LocaleFormats fieldLetterTexts() {
    LocaleFormats f = LocaleFormats::usLike();
    f.dateOrder = DateOrder::YDM;
    f.dateTexts = {"day ", "d.", "|M", " y\\"};
    f.timeTexts = {"at ", "h", "m", "s"};
    f.designatorGap = "";
    return f;
}

// Every entry is crossed with every other one in the round-trip test. The list mixes locale-like
// formats built from strftime-style patterns with the hand-made edge cases above, one of which
// puts multi-byte unit texts after each field and the designator first.
const std::vector<Named> kLocales = {
    {"en_US", LocaleFormats::usLike()},
    {"de_DE", LocaleFormats::germanLike()},
    {"en_GB", LocaleFormats::fromPatterns("%d/%m/%Y", "%T", "%l:%M:%S %p", "am", "pm", ".")},
    {"ISO", LocaleFormats::fromPatterns("%Y-%m-%d", "%H.%M.%S", "", "", "", ",")},
    {"separators with field letters, bars and backslashes",
     withSeparators(LocaleFormats::germanLike(), "d|\\", "h m")},
    {"designator first, with a bar and a backslash", designatorFirst()},
    {"other texts between the fields, a text before the hour",
     LocaleFormats::fromPatterns("%d/%m-%Y", "kl. %H.%M", "", "", "", ",")},
    {"units after the fields, the designator first without a gap",
     LocaleFormats::fromPatterns("%Y年%m月%d日", "%r", "%p%I時%M分%S秒", "午前", "午後", ".")},
    {"texts with field letters around every field", fieldLetterTexts()},
};

// Compares only the fields that decide how a date and time are written and read. designatorGap
// counts only when a is a 12-hour format.
bool sameDateFields(const LocaleFormats& a, const LocaleFormats& b) {
    return a.dateOrder == b.dateOrder && a.dateTexts == b.dateTexts &&
           a.dayLeadingZero == b.dayLeadingZero && a.monthLeadingZero == b.monthLeadingZero &&
           a.twelveHour == b.twelveHour && a.hourLeadingZero == b.hourLeadingZero &&
           a.timeTexts == b.timeTexts && a.amDesignator == b.amDesignator &&
           a.pmDesignator == b.pmDesignator && a.designatorFirst == b.designatorFirst &&
           (!a.twelveHour || a.designatorGap == b.designatorGap);
}

// Each of the 9 × 9 = 81 pairs must give back the writer's formats from the record, whatever the
// reader's own formats are. Those formats must also parse the saved LastUpdate to the exact
// second.
TEST(DatePatterns, ARecordGivesBackTheFormatsItWasWrittenWith) {
    // Day 4 and month 3 differ, so a day/month swap shows. Hour 21 is above 12, so a mix-up
    // between 12- and 24-hour clocks shows too.
    const LocalTime when = *encodeDateTime({2026, 3, 4, 21, 45, 7});
    for (const Named& written : kLocales) {
        for (const Named& now : kLocales) {
            SCOPED_TRACE(std::string(written.name) + " read under " + now.name);
            const std::string lastUpdate = written.formats.formatDateTime(when);
            const std::string record = datePatternsRecord(written.formats, lastUpdate);
            // now.formats is the fallback for an unusable record, as the next test shows; here it
            // must not leak into the result.
            const LocaleFormats read = fileDateFormats(record, lastUpdate, now.formats);
            EXPECT_TRUE(sameDateFields(read, written.formats)) << record;
            EXPECT_EQ(read.parseDateTime(lastUpdate), when) << record;
        }
    }
}

// Each record must be refused, so the result equals the current US formats. The record ends with
// the LastUpdate text it was made with. When the file's LastUpdate differs from it, as in the
// second case, the record is not used.
TEST(DatePatterns, TheCurrentFormatsReadAFileWithoutAUsableRecord) {
    const LocaleFormats us = LocaleFormats::usLike();
    const LocaleFormats de = LocaleFormats::germanLike();
    const std::string record = datePatternsRecord(de, "04.03.2026 21:45:07");
    struct Case {
        const char* what;
        std::optional<std::string> record;
        const char* lastUpdate;
    };
    const Case cases[] = {
        {"no record", std::nullopt, "04.03.2026 21:45:07"},
        {"LastUpdate rewritten by a version without records", record, "3/4/2026 9:45:07 PM"},
        {"too few fields", "dd.MM.yyyy|HH:mm:ss|x", "04.03.2026 21:45:07"},
        {"a date pattern without a year", "dd.MM|HH:mm:ss|||04.03.2026 21:45:07",
         "04.03.2026 21:45:07"},
        {"day and month with nothing between them", "ddMM.yyyy|HH:mm:ss|||0403.2026 21:45:07",
         "0403.2026 21:45:07"},
        {"minutes and seconds with nothing between them", "dd.MM.yyyy|HH:mmss|||04.03.2026 21:4507",
         "04.03.2026 21:4507"},
        {"a 12-hour clock without its designator", "dd.MM.yyyy|hh:mm:ss|||04.03.2026 21:45:07",
         "04.03.2026 21:45:07"},
        {"a lone backslash", "dd.MM.yyyy\\", "04.03.2026 21:45:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A nullopt record stands for a file that has no record line.
        EXPECT_TRUE(sameDateFields(fileDateFormats(c.record, c.lastUpdate, us), us));
    }
}

// The record names each text of the patterns, blanks, marks and units included; en_US, en_GB
// and de_DE keep the records they always had.
TEST(DatePatterns, RecordsOfRealLocales) {
    // 13:05:07 on 5 March has a single-digit day, month and minute, which shows whether leading
    // zeros are written: nb_NO records d.M while the others record dd and MM. Hour 13 also
    // separates 12- and 24-hour clocks.
    const LocalTime when = *encodeDateTime({2024, 3, 5, 13, 5, 7});
    const struct {
        const char* locale;
        const char* record;
    } cases[] = {
        {"en_US.UTF-8", "MM/dd/yyyy|hh:mm:ss tt|AM|PM|"},
        {"en_GB.UTF-8", "dd/MM/yyyy|HH:mm:ss|am|pm|"},
        {"de_DE.UTF-8", "dd.MM.yyyy|HH:mm:ss|AM|PM|"},
        {"ja_JP.UTF-8", "yyyy年MM月dd日|HH時mm分ss秒|午前|午後|"},
        {"ko_KR.UTF-8", "yyyy년 MM월 dd일|HH시 mm분 ss초|오전|오후|"},
        {"nb_NO.UTF-8", "d.M.yyyy|kl. HH.mm.ss|AM|PM|"},
        {"ar_EG.UTF-8", "d\u200F/M\u200F/yyyy|hh:mm:ss tt|ص|م|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const test::LocaleHandle locale = test::openLocale(c.locale);
        // A locale that is not installed fails that case here instead of silently testing nothing.
        ASSERT_TRUE(locale) << "not installed (scripts/install-deps installs locales-all)";
        const LocaleFormats f = LocaleFormats::fromLocale(locale.get(), c.locale);
        const std::string lastUpdate = f.formatDateTime(when);
        // A record is its patterns and designators, each followed by '|', and then the LastUpdate
        // text itself.
        EXPECT_EQ(datePatternsRecord(f, lastUpdate), c.record + lastUpdate);
    }
}

// Whatever an installed locale writes, its record gives it back under another.
TEST(DatePatterns, EveryInstalledLocaleReadsBackUnderAnother) {
    const std::vector<std::string> locales = test::installedUtf8Locales();
    // Fewer than 250 UTF-8 locales means the full set is not present, so the loop would cover too
    // little.
    ASSERT_GT(locales.size(), 250u) << "locales-all is not installed (scripts/install-deps)";
    const LocalTime when = *encodeDateTime({2024, 3, 5, 13, 5, 7});
    for (const std::string& name : locales) {
        SCOPED_TRACE(name);
        const test::LocaleHandle locale = test::openLocale(name);
        ASSERT_TRUE(locale);
        const LocaleFormats f = LocaleFormats::fromLocale(locale.get(), name);
        const std::string lastUpdate = f.formatDateTime(when);
        const std::string record = datePatternsRecord(f, lastUpdate);
        // Reading under the US formats means any field the record failed to carry falls back to
        // the US value, and the comparison catches that.
        const LocaleFormats read = fileDateFormats(record, lastUpdate, LocaleFormats::usLike());
        EXPECT_TRUE(sameDateFields(read, f)) << record;
        EXPECT_EQ(read.parseDateTime(lastUpdate), when) << record;
        // Checks writing as well as parsing: the recovered formats must produce the same date
        // text.
        EXPECT_EQ(read.formatDate(when), f.formatDate(when)) << record;
    }
}

// A note keeps its day through locale changes and through a save by a version that writes the
// dates in its own formats and keeps the record line as it was.
TEST(DatePatterns, NotesKeepTheirDaysWhateverTheLocale) {
    TempDir dir;
    const std::string path = dir.file(kIniName);
    const LocaleFormats us = LocaleFormats::usLike();
    const LocaleFormats gb =
        LocaleFormats::fromPatterns("%d/%m/%Y", "%T", "%l:%M:%S %p", "am", "pm", ".");
    const LocaleFormats de = LocaleFormats::germanLike();
    const Day dec14 = *encodeDate(2026, 12, 14);
    const Day mar4 = *encodeDate(2026, 3, 4);
    // 34560 seconds is 9:36:00 into 14 December. The 14 cannot be a month, so reading this day in
    // the wrong order fails rather than landing on another day.
    const LocalTime fetched = LocalTime{dec14} + std::chrono::seconds{34560};

    // Loads the file under the given formats and expects no unread note lines, the exact fetch
    // time and both notes on their days. It then saves and returns the new text.
    const auto run = [&](const LocaleFormats& formats) {
        AppState state;
        applyPathRule(state, dir.path());
        EXPECT_EQ(loadSettings(state, formats), std::nullopt);
        EXPECT_EQ(state.unreadNoteLines, 0u);
        EXPECT_EQ(state.lastUpdate, fetched);
        EXPECT_EQ(state.notesList.size(), 2u);
        for (const Note& note : state.notesList)
            EXPECT_EQ(note.date, note.text == "Dec" ? dec14 : mar4) << note.text;
        EXPECT_EQ(saveSettings(state, formats), std::nullopt);
        const std::string text = readFile(path);
        // After the save, n1d holds the first note's date in this run's formats, so every save
        // rewrites the dates in the current formats.
        EXPECT_NE(text.find("n1d=" + formats.formatDate(state.notesList[0].date) + "\r\n"),
                  std::string::npos)
            << text;
        return text;
    };

    AppState first;
    applyPathRule(first, dir.path());
    first.notesList = {Note{dec14, "Dec"}, Note{mar4, "Mar"}};
    first.newsList.append(NewsEvent{"E", "USD", sameReadingUtc(LocalTime{dec14}), 3});
    first.lastUpdate = fetched;
    ASSERT_EQ(saveSettings(first, us), std::nullopt);

    // Each run reads what the run before it saved: US, then GB, DE and back to US. Read in the
    // wrong order, 4 March written as 3/4 would become 3 April, so the record is what keeps the
    // day.
    run(gb);
    run(de);
    const std::string usText = run(us);

    // A version without records rewrites the dates in en_GB and leaves the record as it was.
    std::string old = usText;
    // The ASSERT makes a missing piece of text fail the test instead of leaving the file unedited.
    const auto replace = [&old](const std::string& from, const std::string& to) {
        const auto at = old.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        old.replace(at, from.size(), to);
    };
    // Only LastUpdate and the two note dates change. The record line still names the US formats
    // and the US LastUpdate, so it no longer matches and the load must use the current formats.
    replace("LastUpdate=" + us.formatDateTime(fetched), "LastUpdate=" + gb.formatDateTime(fetched));
    replace("n1d=" + us.formatDate(dec14), "n1d=" + gb.formatDate(dec14));
    replace("n2d=" + us.formatDate(mar4), "n2d=" + gb.formatDate(mar4));
    writeFile(path, old);
    // Reading under GB works only through that fallback. The US run then reads the file GB just
    // saved, whose record is new again.
    run(gb);
    run(us);
}

} // namespace
} // namespace pellory
