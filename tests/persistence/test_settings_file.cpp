/*
 * Drives the settings file through the same load and save calls the program makes, then checks the
 * exact bytes written and the state read back. The SettingsFile fixture writes text to Pellory.ini
 * in a scratch folder, points a fresh AppState there with applyPathRule, runs loadSettings, and
 * later runs saveSettings on the same state. The cases cover Config values, hex-encoded notes,
 * news and details lines, section order, two locale formats, refused or failing files, and the
 * alert keys. A last test checks the save mark that autosave compares to notice a change. Every
 * test sets the path, through applyPathRule or settingsPath, before it loads or saves.
 */
#include "persistence/settings_file.h"
#include "persistence/settings_table.h"

#include "test_dates.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <variant>
#include <vector>

namespace pellory {
namespace {

using test::fixture;
using test::readFile;
using test::TempDir;
using test::writeFile;

// US-like formats, as the DateFormats line written with them shows (M/d/yyyy, h:mm:ss tt, AM and
// PM); every helper here uses them unless a test passes others.
const LocaleFormats kUs = LocaleFormats::usLike();

using test::at;
using test::dayAt;

// A settings file in a scratch directory, loaded and saved as the program does.
class SettingsFile : public ::testing::Test {
protected:
    // applyPathRule on dir.path() gives a settingsPath ending in the same name, so the file
    // written here is the one loadSettings and saveSettings use.
    std::string path() const { return dir.file(kIniName); }

    // Overwrites the file before each load, so a loop can reuse one folder and every case still
    // starts from its own bytes.
    AppState load(std::string_view content, const LocaleFormats& formats = kUs) {
        writeFile(path(), content);
        return loadExisting(formats);
    }
    // A fresh AppState, so any key the file lacks keeps its default; a load error fails the test,
    // but the state is still returned so later checks run.
    AppState loadExisting(const LocaleFormats& formats = kUs) {
        AppState state;
        applyPathRule(state, dir.path());
        EXPECT_EQ(loadSettings(state, formats), std::nullopt);
        return state;
    }
    // EXPECT rather than ASSERT: a failed save is recorded, and the test goes on to show what the
    // file holds.
    void save(AppState& state, const LocaleFormats& formats = kUs) {
        EXPECT_EQ(saveSettings(state, formats), std::nullopt);
    }

    TempDir dir;
};

// newsList is filled through append and read through begin and end; copying it into a vector lets
// EXPECT_EQ compare the whole list in one step.
std::vector<NewsEvent> events(const AppState& s) {
    return {s.newsList.begin(), s.newsList.end()};
}

// The folder always ends in exactly one slash: "/home/ann/work" gains one, while "/home/ann/" and
// "/" keep theirs, so settingsPath never holds a doubled slash.
TEST(PathRule, AppDirEndsWithOneSlash) {
    for (const auto& [current, appDir] : std::vector<std::pair<std::string, std::string>>{
             {"/home/ann/work", "/home/ann/work/"}, {"/home/ann/", "/home/ann/"}, {"/", "/"}}) {
        AppState s;
        applyPathRule(s, current);
        EXPECT_EQ(s.appDir, appDir);
        EXPECT_EQ(s.settingsPath, appDir + "Pellory.ini");
    }
}

TEST_F(SettingsFile, NoFileGivesTheDefaults) {
    // A missing file is no error: loadSettings returns nullopt and leaves every field at its
    // default.
    AppState s = loadExisting();
    EXPECT_EQ(s.gmtOffset, std::nullopt);
    EXPECT_EQ(s.updateInterval, 2);
    EXPECT_TRUE(s.highNews && s.mediumNews && s.lowNews && s.holidays);
    EXPECT_EQ(s.currencies, kDefaultCurrencies);
    EXPECT_FALSE(s.minimizeToTray);
    EXPECT_FALSE(s.onTop);
    EXPECT_EQ(s.lastUpdate, kTimeZero);
    EXPECT_EQ(s.feedUrl, "");
    EXPECT_TRUE(s.notesList.empty());
    EXPECT_TRUE(s.newsList.empty());
    EXPECT_FALSE(s.settingsUnreadable);

    // The first save creates the file, without a "Notes" or "News" section.
    save(s);
    // Lines end in CRLF, and a blank line closes each section. LastUpdate at kTimeZero is written
    // as its date alone. DateFormats records the date pattern, the time pattern, the AM and PM
    // words, and the zero date in those formats.
    EXPECT_EQ(readFile(path()), "[Config]\r\nCurrencies=USD,EUR,GBP,CHF,JPY,CAD,NZD,AUD,CNY\r\n"
                                "HighNews=1\r\nMediumNews=1\r\nLowNews=1\r\nHolidays=1\r\n"
                                "MinimizeToTray=0\r\nOnTop=0\r\nUpdateInterval=2\r\n"
                                "LastUpdate=12/30/1899\r\n"
                                "DateFormats=M/d/yyyy|h:mm:ss tt|AM|PM|12/30/1899\r\n\r\n");
}

// Only 0 reads as false. Any other number, a non-number, or an empty value leaves HighNews true,
// and the save writes it back as 1.
TEST_F(SettingsFile, ConfigValueForms) {
    struct Case {
        std::string line;
        bool highNews;
        std::string written;
    };
    const Case cases[] = {
        {"HighNews=2", true, "HighNews=1"},  {"HighNews=-1", true, "HighNews=1"},
        {"HighNews=0", false, "HighNews=0"}, {"HighNews=abc", true, "HighNews=1"},
        {"HighNews=", true, "HighNews=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        AppState s = load("[Config]\r\n" + c.line + "\r\n");
        EXPECT_EQ(s.highNews, c.highNews);
        save(s);
        // "[Config]\r\n" is 10 bytes and the line ends in 2 more, so for "HighNews=1" the first 22
        // bytes are compared.
        EXPECT_EQ(readFile(path()).substr(0, 10 + c.written.size() + 2),
                  "[Config]\r\n" + c.written + "\r\n");
    }

    // Bare LF line ends are read too. "0x0A" is hex for 10, and an empty Currencies value stays
    // empty rather than falling back to the default list.
    AppState s = load("[Config]\nUpdateInterval=0x0A\nCurrencies=\nMinimizeToTray=1\nOnTop=1\n"
                      "MediumNews=0\nLowNews=0\nHolidays=0\n");
    EXPECT_EQ(s.updateInterval, 10);
    // The 10 read above must map to 900 seconds.
    EXPECT_EQ(refreshIntervalSeconds(s), 900);
    EXPECT_EQ(s.currencies, "");
    EXPECT_TRUE(s.minimizeToTray);
    EXPECT_TRUE(s.onTop);
    EXPECT_FALSE(s.mediumNews || s.lowNews || s.holidays);
}

// A GMTOffset the load cannot take, either too large or not a number, leaves gmtOffset unset. "$5"
// is read as the hex 5. Neither gmtOffset nor feedUrl is written from memory unless an address was
// chosen, so the Config lines come back in their original order and text. An unknown key and an
// unknown section are kept as well.
TEST_F(SettingsFile, GmtOffsetAndFeedUrlAreReadAndSurviveEverySave) {
    struct Case {
        const char* line;
        std::optional<std::int32_t> offset;
    };
    const Case cases[] = {{"", std::nullopt},
                          {"GMTOffset=1048575\r\n", std::nullopt},
                          {"GMTOffset=abc\r\n", std::nullopt},
                          {"GMTOffset=0\r\n", 0},
                          {"GMTOffset=-3\r\n", -3},
                          {"GMTOffset=$5\r\n", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string file = std::string("[Config]\r\n") + c.line +
                                 "FeedURL=file:///srv/cal.xml\r\nUnknown=kept\r\n\r\n"
                                 "[Mine]\r\nz=1\r\n\r\n";
        AppState s = load(file);
        EXPECT_EQ(s.gmtOffset, c.offset);
        EXPECT_EQ(s.feedUrl, "file:///srv/cal.xml");
        // feedAddress returns the address read from the file; with none, it returns
        // kDefaultFeedUrl, as the last check shows.
        EXPECT_EQ(s.feedAddress(), "file:///srv/cal.xml");
        s.gmtOffset = 7; // never written
        s.feedUrl = "http://elsewhere/";
        save(s);
        save(s);
        const std::string out = readFile(path());
        EXPECT_TRUE(out.starts_with(std::string("[Config]\r\n") + c.line +
                                    "FeedURL=file:///srv/cal.xml\r\nUnknown=kept\r\nCurrencies="))
            << out;
        EXPECT_NE(out.find("[Mine]\r\nz=1\r\n\r\n"), std::string::npos);
    }
    EXPECT_EQ(AppState().feedAddress(), kDefaultFeedUrl);
}

// With feedUrlChosen set, the save writes FeedURL. An existing line is replaced where it stands.
// With no line, it is added after the lines already in Config and before the keys the save
// appends. An empty address, meaning the built-in one, removes the line. Saving twice must give
// the same bytes, and a reload must see the chosen text, or the empty string.
TEST_F(SettingsFile, AnAddressChosenInTheWindowIsWrittenWhereTheLineStands) {
    struct Case {
        const char* what;
        const char* config; // the "Config" lines before the save
        const char* url;    // chosen; empty: the built-in address
        const char* expectedStart;
    };
    const Case cases[] = {
        {"replaced in place", "FeedURL=file:///old.xml\r\nUnknown=kept\r\n",
         "http://127.0.0.1:9/new.xml",
         "[Config]\r\nFeedURL=http://127.0.0.1:9/new.xml\r\nUnknown=kept\r\nCurrencies="},
        {"added to a file without one", "Unknown=kept\r\n", "file:///srv/a%20b.xml",
         "[Config]\r\nUnknown=kept\r\nFeedURL=file:///srv/a%20b.xml\r\nCurrencies="},
        {"built-in: the line goes", "FeedURL=file:///old.xml\r\nUnknown=kept\r\n", "",
         "[Config]\r\nUnknown=kept\r\nCurrencies="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppState s = load(std::string("[Config]\r\n") + c.config + "\r\n[Mine]\r\nz=1\r\n");
        s.feedUrl = c.url;
        s.feedUrlChosen = true;
        save(s);
        save(s); // a second save changes nothing more
        const std::string out = readFile(path());
        EXPECT_TRUE(out.starts_with(c.expectedStart)) << out;
        EXPECT_NE(out.find("[Mine]\r\nz=1\r\n"), std::string::npos) << out;
        EXPECT_EQ(loadExisting().feedUrl, c.url);
    }
}

// An event line is title|currency|seconds|impact. A line with three or five pieces, an empty
// value, seconds that are not a number, or seconds no calendar can hold is skipped on its own. "$"
// marks hex seconds and "0x" a hex impact. An impact of 259 keeps its low 8 bits (259 − 256 = 3).
// The events kept are sorted by time, so n9 comes first.
TEST_F(SettingsFile, NewsLines) {
    AppState s = load("[Config]\r\nLastUpdate=3/8/2024 2:30:15 PM\r\n"
                      "[Notes]\r\nNotes=1\r\nn1d=3/8/2024\r\nn1=4869\r\n"
                      "[News]\r\nNews=9\r\n"
                      "n1=Later|USD|1710892800|259\r\n"
                      "n2=Three|USD|1709904600\r\n"
                      "n3=Five|USD|1709904600|3|x\r\n"
                      "n4=\r\n"
                      "n5=|ALL|$65EB7BD8|0x02\r\n"
                      "n6=Far future|EUR|4102444800|1\r\n"
                      "n7=Off any calendar|EUR|999999999999|1\r\n"
                      "n8=A|USD|abc|3\r\n"
                      "n9=Read after it|USD|1709904600|3\r\n");
    // Each line that is no event is skipped alone; the rest are read and sorted.
    const std::vector<NewsEvent> expected = {
        {"Read after it", "USD", fromUnixSeconds(1709904600), 3},
        {"", "ALL", fromUnixSeconds(0x65EB7BD8), 2},
        {"Later", "USD", fromUnixSeconds(1710892800), 3},
        {"Far future", "EUR", fromUnixSeconds(4102444800), 1},
    };
    EXPECT_EQ(events(s), expected);
    // 2:30:15 PM in the US formats reads as 14:30:15.
    EXPECT_EQ(s.lastUpdate, at(2024, 3, 8, 14, 30, 15));
    ASSERT_EQ(s.notesList.size(), 1u);

    // Four lines must be counted as unread here, even though five lines were skipped.
    EXPECT_EQ(s.unreadEventLines, 4u);

    // No event read: LastUpdate is reset; the rest still ran.
    s = load("[Config]\r\nLastUpdate=3/8/2024 2:30:15 PM\r\nHighNews=0\r\n"
             "[News]\r\nNews=2\r\nn1=A|USD|1709904600|x\r\nn2=B|USD||3\r\n");
    // Neither event is read: n1 has a non-number impact, and n2 has empty seconds.
    EXPECT_TRUE(s.newsList.empty());
    EXPECT_EQ(s.lastUpdate, kTimeZero);
    EXPECT_FALSE(s.highNews);

    // Without a "News" section LastUpdate is reset too.
    s = load("[Config]\r\nLastUpdate=3/8/2024 2:30:15 PM\r\n");
    EXPECT_EQ(s.lastUpdate, kTimeZero);
}

// The save sorts by time, so the negative seconds of "Sooner" come first. It writes impact 259 as
// 3 and drops the 400 ms. Any bar inside a title or currency becomes a blank, so the line still
// splits into four pieces. It rewrites the count as 3 and ends lines in CRLF, although the file
// was read with LF.
TEST_F(SettingsFile, NewsWrittenBackAsSecondsAndImpact) {
    AppState s = load("[News]\nNews=2\nn1=Later|USD|4102444800|259\nn2=Sooner|EUR|-86400|0\n");
    s.newsList.append(
        {"Pipe|in title", "US|D", fromUnixSeconds(1709904600) + Milliseconds{400}, 4});
    save(s);
    EXPECT_EQ(readFile(path()).substr(readFile(path()).find("[News]")),
              "[News]\r\nNews=3\r\nn1=Sooner|EUR|-86400|0\r\nn2=Later|USD|4102444800|3\r\n"
              "n3=Pipe in title|US D|1709904600|4\r\n\r\n");
}

// Key names match in any letter case, and spaces around names and values are trimmed. Comment
// lines and blank lines are dropped on save. The section name keeps its case. Known keys are
// rewritten in their own spelling where they stood, and the missing keys follow in table order.
TEST_F(SettingsFile, LetterCaseOfNamesAndHandEditedFiles) {
    AppState s = load("; my settings\r\n\r\n[config]\r\n  highnews = 0  \r\n\r\n; more\r\n"
                      "currencies=USD\r\n");
    EXPECT_FALSE(s.highNews);
    EXPECT_EQ(s.currencies, "USD");
    save(s);
    EXPECT_EQ(readFile(path()), "[config]\r\nHighNews=0\r\nCurrencies=USD\r\nMediumNews=1\r\n"
                                "LowNews=1\r\nHolidays=1\r\nMinimizeToTray=0\r\nOnTop=0\r\n"
                                "UpdateInterval=2\r\nLastUpdate=12/30/1899\r\n"
                                "DateFormats=M/d/yyyy|h:mm:ss tt|AM|PM|12/30/1899\r\n\r\n");
}

TEST_F(SettingsFile, ByteOrderMarkIsSkippedAndNotWritten) {
    // The UTF-8 mark EF BB BF before the first section is skipped, so "[Config]" is still found.
    AppState s = load("\xEF\xBB\xBF[Config]\r\nHighNews=0\r\nUpdateInterval=5\r\n");
    EXPECT_FALSE(s.highNews);
    EXPECT_EQ(s.updateInterval, 5);
    save(s);
    EXPECT_TRUE(readFile(path()).starts_with("[Config]\r\nHighNews=0\r\nUpdateInterval=5\r\n"));
}

// Each note is a date line nNd and a line nN of hex bytes. Without a valid date or without bytes,
// the pair is skipped and counted in unreadNoteLines (2 here: n2 and n3). A later note for the
// same day replaces the earlier one, so 3/14 holds n6's text. Numbers above the Notes count are
// read too.
TEST_F(SettingsFile, Notes) {
    AppState s = load("[Notes]\r\nNotes=6\r\n"
                      "n1d=3/14/2024\r\nn1=48690d0a7468657265\r\n"
                      "n2d=not a day\r\nn2=41\r\n" // skipped: no day
                      "n3d=3/15/2024\r\nn3=\r\n"   // skipped: no bytes
                      // n4 missing
                      "n5d=3/16/2024\r\nn5=436166E9\r\n"     // Windows-1252
                      "n6d=3/14/2024\r\nn6=5365636F6E64\r\n" // same day as n1
                      "n7d=3/17/2024\r\nn7=4E6F\r\n");       // above the count: read too
    ASSERT_EQ(s.notesList.size(), 3u);
    EXPECT_EQ(s.notesList[0].date, dayAt(2024, 3, 14));
    EXPECT_EQ(s.notesList[0].text, "Second");
    EXPECT_EQ(s.notesList[1].date, dayAt(2024, 3, 16));
    // E9 alone is not valid UTF-8, so it is read as Windows-1252 é and held as UTF-8 C3 A9.
    EXPECT_EQ(s.notesList[1].text, "Caf\xC3\xA9");
    EXPECT_EQ(s.notesList[2].text, "No");
    EXPECT_EQ(s.unreadNoteLines, 2u);
    // Drops the note read from n7, leaving two to save.
    s.notesList.pop_back();

    s.notesList[0].text = "Hi\r\nthere";
    // Notes are renumbered from 1 and written as uppercase hex. CR and LF inside a note become
    // bytes 0D 0A, so the text stays on one line. é is written as its UTF-8 bytes C3A9.
    save(s);
    EXPECT_EQ(readFile(path()), "[Config]\r\nCurrencies=USD,EUR,GBP,CHF,JPY,CAD,NZD,AUD,CNY\r\n"
                                "HighNews=1\r\nMediumNews=1\r\nLowNews=1\r\nHolidays=1\r\n"
                                "MinimizeToTray=0\r\nOnTop=0\r\nUpdateInterval=2\r\n"
                                "LastUpdate=12/30/1899\r\n"
                                "DateFormats=M/d/yyyy|h:mm:ss tt|AM|PM|12/30/1899\r\n\r\n"
                                "[Notes]\r\nNotes=2\r\nn1d=3/14/2024\r\nn1=48690D0A7468657265\r\n"
                                "n2d=3/16/2024\r\nn2=436166C3A9\r\n\r\n");

    // No notes left: the section goes.
    s.notesList.clear();
    save(s);
    EXPECT_EQ(readFile(path()).find("[Notes]"), std::string::npos);
}

// News is sorted by time: A2 at 1709904601 comes last, and B and C, which share a time, keep the
// order of their numbers. "news=2" overrides "News=1", yet n3 is still read. n-1 and n-0 are never
// read. Notes follow their numbers, and n2's last line "4242" gives "BB".
TEST_F(SettingsFile, NumberedKeysReadAsLookupsFindThem) {
    // Out of order, in other letter case, repeated (the last line of a name counts), with the
    // count itself repeated and too small; numbers below 1 are never looked up.
    AppState s = load("[News]\r\nNews=1\r\n"
                      "n-1=Z|USD|1709904600|3\r\nn-0=Y|USD|1709904600|3\r\n"
                      "n3=C|USD|1709904600|3\r\n"
                      "N1=A|USD|1709904600|3\r\n"
                      "n2=B|USD|1709904600|3\r\n"
                      "n1=A2|USD|1709904601|3\r\n"
                      "news=2\r\n"
                      "[Notes]\r\nNotes=2\r\nN2D=1/2/2024\r\nn2=42\r\nn1d=1/1/2024\r\n"
                      "n1=41\r\nn2=4242\r\nn-1d=1/3/2024\r\nn-1=5A\r\n");
    ASSERT_EQ(s.newsList.size(), 3u);
    EXPECT_EQ(s.newsList[0].title, "B");
    EXPECT_EQ(s.newsList[1].title, "C");
    EXPECT_EQ(s.newsList[2].title, "A2");
    ASSERT_EQ(s.notesList.size(), 2u);
    EXPECT_EQ(s.notesList[0].text, "A"); // n1 before n2, whatever the file order
    EXPECT_EQ(s.notesList[1].text, "BB");
}

// The counts and key numbers are close to the int32 limit. The key n2000000000 is still found.
// n05, with its leading zero, does not count as note 5, so only two notes are read.
TEST_F(SettingsFile, HugeCountsCostNothing) {
    AppState s = load("[Notes]\r\nNotes=2147483647\r\nn1d=1/1/2024\r\nn1=41\r\n"
                      "n2000000000d=1/2/2024\r\nn2000000000=42\r\nn05d=1/3/2024\r\nn05=43\r\n"
                      "[News]\r\nNews=2000000000\r\nn1999999999=A|USD|1709904600|3\r\n");
    ASSERT_EQ(s.notesList.size(), 2u);
    EXPECT_EQ(s.notesList[1].text, "B");
    ASSERT_EQ(s.newsList.size(), 1u);
    EXPECT_EQ(s.newsList[0].title, "A");
}

// With no event read, the News section goes back exactly as read, including its junk line. Notes
// moves to the end, and Config stays where it stood.
TEST_F(SettingsFile, SectionOrderAndNewsKeptWhenNoEvents) {
    const std::string news = "[News]\r\nNews=3\r\nn1=Bad|USD|x|3\r\nN2=B|USD|1709904600\r\n"
                             "junk line\r\n\r\n";
    AppState s = load("[Notes]\r\nNotes=1\r\nn1d=3/14/2024\r\nn1=41\r\n\r\n" + news +
                      "[Config]\r\nHighNews=0\r\n\r\n");
    ASSERT_TRUE(s.newsList.empty());
    save(s);
    // "News" exactly as read; "Notes" comes back last; "Config" keeps its place.
    EXPECT_EQ(readFile(path()), news + "[Config]\r\nHighNews=0\r\nCurrencies=USD,EUR,GBP,CHF,JPY,"
                                       "CAD,NZD,AUD,CNY\r\nMediumNews=1\r\nLowNews=1\r\n"
                                       "Holidays=1\r\nMinimizeToTray=0\r\nOnTop=0\r\n"
                                       "UpdateInterval=2\r\nLastUpdate=12/30/1899\r\n"
                                       "DateFormats=M/d/yyyy|h:mm:ss tt|AM|PM|12/30/1899\r\n\r\n"
                                       "[Notes]\r\nNotes=1\r\nn1d=3/14/2024\r\nn1=41\r\n\r\n");

    // With events, "Notes" and then "News" end the file.
    s.newsList.append({"E", "EUR", fromUnixSeconds(1709904600), 2});
    save(s);
    const std::string out = readFile(path());
    EXPECT_LT(out.find("[Config]"), out.find("[Notes]"));
    EXPECT_LT(out.find("[Notes]"), out.find("[News]"));
    // Once there are events, News is rebuilt from the list and written after Notes.
    EXPECT_EQ(out.substr(out.find("[News]")), "[News]\r\nNews=1\r\nn1=E|EUR|1709904600|2\r\n\r\n");
}

TEST_F(SettingsFile, HiddenDuplicateSectionsDoNotComeBack) {
    // Every "Notes" is read, only the last "News"; after a save no earlier copy may become the
    // one read, or deleted notes and dropped events would reappear.
    AppState s = load("[Notes]\r\nNotes=1\r\nn1d=1/1/2024\r\nn1=4F6C64\r\n"
                      "[News]\r\nNews=1\r\nn1=Old|USD|1709904600|3\r\n"
                      "[notes]\r\nNotes=1\r\nn1d=1/2/2024\r\nn1=4E6577\r\n"
                      "[news]\r\nNews=1\r\nn1=New|USD|1709904600|3\r\n");
    // Both Notes sections are read, in file order.
    ASSERT_EQ(s.notesList.size(), 2u);
    EXPECT_EQ(s.notesList[0].text, "Old");
    EXPECT_EQ(s.notesList[1].text, "New");
    // Only the last News section counts, so "Old" is not read.
    ASSERT_EQ(s.newsList.size(), 1u);
    EXPECT_EQ(s.newsList[0].title, "New");
    s.notesList.clear();
    s.newsList.clear();
    s.newsList.append({"Fetched", "EUR", fromUnixSeconds(1709904600), 2});
    save(s);
    AppState back = loadExisting();
    EXPECT_TRUE(back.notesList.empty());
    ASSERT_EQ(back.newsList.size(), 1u);
    EXPECT_EQ(back.newsList[0].title, "Fetched");
}

// A state that uses every kind of saved value: a note with a line break, a note with multi-byte
// text, and events appended out of time order (the ECB event at 1710420300 comes before the bank
// holiday at 1710892800 once sorted).
AppState goldenState() {
    AppState s;
    s.currencies = "USD,EUR,JPY";
    s.mediumNews = false;
    s.holidays = false;
    s.minimizeToTray = true;
    s.onTop = true;
    s.updateInterval = 4;
    s.lastUpdate = at(2024, 3, 14, 9, 5, 7);
    s.notesList.push_back({dayAt(2024, 3, 14), "Hi\r\nthere"});
    // A hex escape takes every hex digit after it, so "\xAC5" would be one escape; splitting the
    // literal keeps the 5 as its own character.
    s.notesList.push_back({dayAt(2023, 12, 25), "Caf\xC3\xA9 \xE2\x82\xAC"
                                                "5"});
    s.newsList.append({"Non-Farm Employment Change", "USD", fromUnixSeconds(1709904600), 3});
    s.newsList.append({"Bank Holiday", "JPY", fromUnixSeconds(1710892800), 4});
    s.newsList.append({"ECB Press Conference", "EUR", fromUnixSeconds(1710420300), 2});
    return s;
}

TEST_F(SettingsFile, FreshSaveMatchesTheGoldenFile) {
    AppState s = goldenState();
    applyPathRule(s, dir.path());
    save(s);
    // The save writes events in list order, so the fixture holds them unsorted.
    EXPECT_EQ(readFile(path()), readFile(fixture("fresh_save.ini")));

    // And it reads back as it was written (events sorted by time).
    AppState back = loadExisting();
    EXPECT_EQ(back.currencies, "USD,EUR,JPY");
    EXPECT_EQ(back.lastUpdate, s.lastUpdate);
    EXPECT_EQ(back.updateInterval, 4);
    EXPECT_TRUE(back.onTop && back.minimizeToTray && back.highNews && back.lowNews);
    EXPECT_FALSE(back.mediumNews || back.holidays);
    ASSERT_EQ(back.notesList.size(), 2u);
    EXPECT_EQ(back.notesList[1].text, s.notesList[1].text);
    ASSERT_EQ(back.newsList.size(), 3u);
    // After the load's sort by time, the ECB event, appended third, sits second: 1709904600 <
    // 1710420300 < 1710892800.
    EXPECT_EQ(back.newsList[1], s.newsList[2]);
}

// Details go to their own section. It holds only events with details, each line repeating the
// event's four fields, with its own numbering: details n2 belongs to news n3. The two CPI events
// differ only in impact, so a match on fewer fields would swap their details.
TEST_F(SettingsFile, DetailsSurviveSaveAndLoadAndFollowTheirEventsThroughTheSort) {
    AppState s;
    applyPathRule(s, dir.path());
    // Out of time order, so that the load's sort moves them; two events differ only in impact.
    s.newsList.append({"CPI m/m", "USD", fromUnixSeconds(1710420300), 3, {"0.3%", "0.2%"}});
    s.newsList.append({"Speech", "EUR", fromUnixSeconds(1709904600), 2});
    s.newsList.append({"CPI m/m", "USD", fromUnixSeconds(1710420300), 2, {"", "9|1"}});
    s.newsList.append({"GDP q/q",
                       "JPY",
                       fromUnixSeconds(1709900000),
                       1,
                       {"\xE2\x88\x92"
                        "0.1%",
                        ""}});
    save(s);
    const std::string file = readFile(path());
    // "9|1" becomes "9 1", so the line still has six pieces.
    EXPECT_EQ(file.substr(file.find("[News]")),
              "[News]\r\nNews=4\r\n"
              "n1=CPI m/m|USD|1710420300|3\r\nn2=Speech|EUR|1709904600|2\r\n"
              "n3=CPI m/m|USD|1710420300|2\r\nn4=GDP q/q|JPY|1709900000|1\r\n\r\n"
              "[Details]\r\nDetails=3\r\n"
              "n1=CPI m/m|USD|1710420300|3|0.3%|0.2%\r\n"
              "n2=CPI m/m|USD|1710420300|2||9 1\r\n" // a bar in a value becomes a blank
              "n3=GDP q/q|JPY|1709900000|1|\xE2\x88\x92"
              "0.1%|\r\n\r\n");

    // Two restarts: each load sorts (moving the entries) and each save writes what it read.
    AppState back = loadExisting();
    save(back);
    back = loadExisting();
    ASSERT_EQ(back.newsList.size(), 4u);
    EXPECT_EQ(back.newsList[0].title, "GDP q/q");
    // sameEvent finds each reloaded event in the original list, wherever the sorts moved it. The
    // details must match once bars are replaced by blanks, as the save wrote them.
    for (const NewsEvent& n : back.newsList) {
        const auto original = std::find_if(s.newsList.begin(), s.newsList.end(),
                                           [&](const NewsEvent& o) { return sameEvent(o, n); });
        ASSERT_NE(original, s.newsList.end()) << n.title;
        EventDetails written = original->details;
        std::replace(written.previous.begin(), written.previous.end(), '|', ' ');
        EXPECT_EQ(n.details, written) << n.title << " " << int{n.impact};
    }
}

// A details line attaches to an event only when title, currency, seconds and impact all match
// exactly. An impact of 258 keeps its low 8 bits, 2, and matches PMI. The later line n8, beyond
// the count, replaces n6's values. Lines with five pieces or no time are counted as unread; lines
// that match no event are not counted.
TEST_F(SettingsFile, DetailsLinesMatchEventsByTheFourFields) {
    AppState s = load("[News]\r\nNews=2\r\n"
                      "n1=CPI|USD|1710420300|3\r\nn2=PMI|EUR|1709904600|2\r\n"
                      "[Details]\r\nDetails=7\r\n"
                      "n1=CPI|USD|1710420300|3|0.3%|0.2%\r\n"
                      "n2=CPI|USD|1710420300|2|other|impact\r\n"  // no such event
                      "n3=cpi|USD|1710420300|3|other|case\r\n"    // titles are exact
                      "n4=PMI|EUR|1709904600|2|49.5\r\n"          // five pieces
                      "n5=PMI|EUR|soon|2|49.5|48\r\n"             // no time
                      "n6=PMI|EUR|1709904600|258|49.6|48.1\r\n"   // impact's low 8 bits
                      "n8=PMI|EUR|1709904600|2|above|count\r\n"); // beyond the count: read
    ASSERT_EQ(s.newsList.size(), 2u);
    // PMI at 1709904600 sorts before CPI at 1710420300.
    EXPECT_EQ(s.newsList[0].details, (EventDetails{"above", "count"}));
    EXPECT_EQ(s.unreadEventLines, 2u); // n4 and n5; the others matched, or matched no event
    EXPECT_EQ(s.newsList[1].details, (EventDetails{"0.3%", "0.2%"}));

    // Lines that matched nothing are gone after the save; the section follows "News".
    save(s);
    const std::string file = readFile(path());
    // Details lines are renumbered in the order of the sorted events.
    EXPECT_EQ(file.substr(file.find("[News]")),
              "[News]\r\nNews=2\r\nn1=PMI|EUR|1709904600|2\r\nn2=CPI|USD|1710420300|3\r\n\r\n"
              "[Details]\r\nDetails=2\r\nn1=PMI|EUR|1709904600|2|above|count\r\n"
              "n2=CPI|USD|1710420300|3|0.3%|0.2%\r\n\r\n");

    // Events without details leave no section behind.
    s.newsList.clear();
    s.newsList.append({"CPI", "USD", fromUnixSeconds(1710420300), 3});
    save(s);
    EXPECT_EQ(readFile(path()).find("[Details]"), std::string::npos);
}

// With no event read, News and Details are both written back byte for byte, ahead of Config.
TEST_F(SettingsFile, DetailsKeptAsReadWhenNoEventsAreWritten) {
    const std::string kept = "[News]\r\nNews=1\r\nn1=Bad|USD|x|3\r\n\r\n"
                             "[Details]\r\nDetails=1\r\nn1=Bad|USD|1709904600|3|1|2\r\n\r\n";
    AppState s = load(kept + "[Config]\r\nHighNews=0\r\n\r\n");
    ASSERT_TRUE(s.newsList.empty());
    save(s);
    EXPECT_EQ(readFile(path()).substr(0, kept.size()), kept);
}

// A fixture whose events are already in time order has to come back byte-identical. Swapping n2
// and n3 makes it match what a load followed by a save writes.
TEST_F(SettingsFile, AFileWithoutDetailsSavesAsBefore) {
    std::string golden = readFile(fixture("fresh_save.ini"));
    // Events in time order, as every save after a load writes them.
    const std::string unsorted = "n2=Bank Holiday|JPY|1710892800|4\r\n"
                                 "n3=ECB Press Conference|EUR|1710420300|2\r\n";
    ASSERT_NE(golden.find(unsorted), std::string::npos);
    golden.replace(golden.find(unsorted), unsorted.size(),
                   "n2=ECB Press Conference|EUR|1710420300|2\r\n"
                   "n3=Bank Holiday|JPY|1710892800|4\r\n");
    AppState s = load(golden);
    save(s);
    EXPECT_EQ(readFile(path()), golden);
}

TEST_F(SettingsFile, OtherLocaleFormats) {
    // These formats write dates as dd.MM.yyyy and times on a 24-hour clock, as the expected lines
    // show.
    const LocaleFormats de = LocaleFormats::germanLike();
    AppState s = goldenState();
    applyPathRule(s, dir.path());
    save(s, de);
    const std::string out = readFile(path());
    EXPECT_NE(out.find("LastUpdate=14.03.2024 09:05:07\r\n"), std::string::npos);
    EXPECT_NE(out.find("n2d=25.12.2023\r\n"), std::string::npos);
    AppState back = loadExisting(de);
    EXPECT_EQ(back.lastUpdate, s.lastUpdate);
    EXPECT_EQ(back.notesList[1].date, dayAt(2023, 12, 25));
}

// A time of exactly midnight is written as the date alone. 00:00:30 is written as "12:00:30 AM",
// so the seconds survive the reload.
TEST_F(SettingsFile, LastUpdateKeepsEverySecondAcrossARestart) {
    struct Case {
        LocalTime when;
        const char* line;
    };
    const Case cases[] = {
        {dayAt(2024, 3, 14), "LastUpdate=3/14/2024\r\n"},
        {at(2024, 3, 14, 0, 0, 30), "LastUpdate=3/14/2024 12:00:30 AM\r\n"},
        {at(2024, 3, 14, 0, 1, 0), "LastUpdate=3/14/2024 12:01:00 AM\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        AppState s = goldenState();
        applyPathRule(s, dir.path());
        s.lastUpdate = c.when;
        save(s);
        EXPECT_NE(readFile(path()).find(c.line), std::string::npos) << readFile(path());
        EXPECT_EQ(loadExisting().lastUpdate, c.when);
    }
}

// Loading the fixture and saving it must give a file that reloads to the same events and the same
// note dates and texts.
TEST_F(SettingsFile, FileWrittenOnTheOriginalPlatform) {
    AppState s = load(readFile(fixture("windows_platform.ini")));
    EXPECT_EQ(s.currencies, "USD,EUR,GBP");
    EXPECT_FALSE(s.lowNews);
    EXPECT_EQ(s.updateInterval, 3);
    EXPECT_EQ(s.lastUpdate, at(2024, 3, 8, 14, 30, 15));
    ASSERT_EQ(s.notesList.size(), 3u);
    EXPECT_EQ(s.notesList[0].date, dayAt(2024, 3, 8));
    EXPECT_EQ(s.notesList[0].text, "R\xC3\xA9union \xC3\xA0 14h\r\n\xE2\x82\xAC fort");
    EXPECT_EQ(s.notesList[1].date, dayAt(2023, 12, 31));
    EXPECT_EQ(s.notesList[1].text, "Hi\r\nthere");
    EXPECT_EQ(s.notesList[2].date, dayAt(2024, 1, 2));
    EXPECT_EQ(s.notesList[2].text, "\xC3\x96l: 3 \xC3\x97 h\xC3\xB6her");
    const std::vector<NewsEvent> expected = {
        {"R\xC3\xA9union BCE", "EUR", fromUnixSeconds(1709817300), 2},
        {"Non-Farm Employment Change", "USD", fromUnixSeconds(1709904600), 3},
        {"Bank Holiday", "JPY", fromUnixSeconds(1710892800), 4},
    };
    EXPECT_EQ(events(s), expected);

    // Saved again, everything reads back the same, now as UTF-8.
    save(s);
    AppState back = loadExisting();
    EXPECT_EQ(events(back), expected);
    ASSERT_EQ(back.notesList.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.notesList[i].date, s.notesList[i].date);
        EXPECT_EQ(back.notesList[i].text, s.notesList[i].text);
    }
}

// A file of mode 0444 still takes the save. Afterwards the user can write the file, which a write
// into the old read-only file would not allow.
TEST_F(SettingsFile, ReadOnlyFileIsReplaced) {
    writeFile(path(), "[Config]\r\nHighNews=0\r\n");
    ::chmod(path().c_str(), 0444);
    AppState s = loadExisting();
    EXPECT_FALSE(s.highNews);
    s.highNews = true;
    save(s);
    EXPECT_EQ(readFile(path()).substr(0, 45), "[Config]\r\nHighNews=1\r\nCurrencies=USD,EUR,GBP,");
    struct stat st;
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
}

// A folder in the file's place makes the load fail with "Is a directory" and sets
// settingsUnreadable. The load leaves the state alone, so updateInterval keeps its 5.
TEST_F(SettingsFile, UnreadableAtStartIsNeverOverwritten) {
    ::mkdir(path().c_str(), 0755);
    AppState s;
    applyPathRule(s, dir.path());
    s.updateInterval = 5;
    EXPECT_EQ(loadSettings(s, kUs),
              "Cannot open file \"" + dir.path() + "/Pellory.ini\". Is a directory");
    EXPECT_TRUE(s.settingsUnreadable);
    EXPECT_EQ(s.updateInterval, 5); // nothing was read or reset

    // Even once the file could be read again, this run never writes it.
    std::filesystem::remove(path());
    writeFile(path(), "[Config]\r\nUpdateInterval=1\r\n");
    s.notesList.push_back({dayAt(2024, 1, 1), "typed this run"});
    // settingsUnreadable makes this and every later save in the run refuse with a message
    // containing "left untouched", even though a readable file now stands there.
    const auto error = saveSettings(s, kUs);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("left untouched"), std::string::npos);
    EXPECT_EQ(readFile(path()), "[Config]\r\nUpdateInterval=1\r\n");
}

// A failed save must leave the folder and its contents alone. It must leave no second entry, such
// as a temporary file, in the parent folder. It must keep the state and leave settingsUnreadable
// false, so the next save can try again.
TEST_F(SettingsFile, FailedSaveChangesNothingAndCanBeRetried) {
    AppState s = load(readFile(fixture("windows_platform.ini")));
    s.notesList.push_back({dayAt(2024, 5, 1), "new"});
    const std::vector<NewsEvent> news = events(s);
    const std::size_t notes = s.notesList.size();

    // A directory in the file's place: the save cannot read it, let alone replace it.
    std::filesystem::remove(path());
    ::mkdir(path().c_str(), 0755);
    writeFile(path() + "/inside", "x");
    EXPECT_EQ(saveSettings(s, kUs),
              "Cannot open file \"" + dir.path() + "/Pellory.ini\". Is a directory");
    EXPECT_EQ(readFile(path() + "/inside"), "x");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(events(s), news);
    EXPECT_EQ(s.notesList.size(), notes);
    EXPECT_FALSE(s.settingsUnreadable);

    // The directory it lives in is gone: the file cannot be created.
    TempDir other;
    AppState lost = s;
    applyPathRule(lost, other.path() + "/removed");
    // A missing folder gives "Cannot create file" rather than "Cannot open file".
    EXPECT_EQ(saveSettings(lost, kUs), "Cannot create file \"" + other.path() +
                                           "/removed/Pellory.ini\". No such file or directory");

    // The next close retries and succeeds.
    std::filesystem::remove_all(path());
    save(s);
    AppState back = loadExisting();
    EXPECT_EQ(events(back), news);
    EXPECT_EQ(back.notesList.size(), notes);
}

} // namespace
} // namespace pellory

namespace pellory {
namespace {

// Same setup as SettingsFile, but each test writes the file itself before calling load.
class AlertSettings : public ::testing::Test {
protected:
    std::string path() const { return dir.file(kIniName); }
    AppState load() {
        AppState state;
        applyPathRule(state, dir.path());
        EXPECT_EQ(loadSettings(state, kUs), std::nullopt);
        return state;
    }
    TempDir dir;
};

// With no alert keys, alertImpacts reads as 0 and alertMinutes as 5. The save adds no alert keys,
// so the file comes back byte-identical, including its DateFormats line with a time.
TEST_F(AlertSettings, FileWithoutAlertKeysSavesByteIdentical) {
    // A file as the program writes it for a user with notes and events who never used alerts.
    const std::string file =
        "[Config]\r\nCurrencies=USD,EUR\r\nHighNews=1\r\nMediumNews=0\r\nLowNews=1\r\n"
        "Holidays=1\r\nMinimizeToTray=0\r\nOnTop=0\r\nUpdateInterval=3\r\n"
        "LastUpdate=3/4/2026 10:15:00 AM\r\n"
        "DateFormats=M/d/yyyy|h:mm:ss tt|AM|PM|3/4/2026 10:15:00 AM\r\n\r\n"
        "[Notes]\r\nNotes=1\r\nn1d=3/4/2026\r\n"
        "n1=4869\r\n\r\n[News]\r\nNews=1\r\nn1=CPI m/m|EUR|1772619300|2\r\n\r\n";
    writeFile(path(), file);
    AppState s = load();
    EXPECT_EQ(s.alertImpacts, 0);
    EXPECT_EQ(s.alertMinutes, 5);
    EXPECT_EQ(saveSettings(s, kUs), std::nullopt);
    EXPECT_EQ(readFile(path()), file);
}

// Alert keys are written when impacts are nonzero or a key is already in the file. A key already
// there is rewritten in place, before DateFormats. A missing key is appended after DateFormats.
// With "only the minutes there", AlertImpacts=0 is therefore added at the end.
TEST_F(AlertSettings, WrittenWhenOnOrAlreadyThereAndReadBackEqual) {
    const std::string config =
        "[Config]\r\nCurrencies=USD\r\nHighNews=1\r\nMediumNews=1\r\nLowNews=1\r\n"
        "Holidays=1\r\nMinimizeToTray=0\r\nOnTop=0\r\nUpdateInterval=2\r\n"
        "LastUpdate=12/30/1899\r\n";
    struct Case {
        const char* name;
        std::string before;   // the alert lines in the file before the save
        std::int32_t impacts; // what the user chose during the run
        std::int32_t minutes;
        std::string after; // the lines the save leaves after LastUpdate
    };
    const std::string record = "DateFormats=M/d/yyyy|h:mm:ss tt|AM|PM|12/30/1899\r\n";
    const Case cases[] = {
        {"never used", "", 0, 5, record},
        {"turned on", "", 2, 15, record + "AlertImpacts=2\r\nAlertMinutes=15\r\n"},
        {"turned off again", "AlertImpacts=1\r\nAlertMinutes=30\r\n", 0, 30,
         "AlertImpacts=0\r\nAlertMinutes=30\r\n" + record},
        {"only the minutes there", "AlertMinutes=1\r\n", 0, 1,
         "AlertMinutes=1\r\n" + record + "AlertImpacts=0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(), config + c.before + "\r\n");
        AppState s = load();
        s.alertImpacts = c.impacts;
        s.alertMinutes = c.minutes;
        EXPECT_EQ(saveSettings(s, kUs), std::nullopt);
        EXPECT_EQ(readFile(path()), config + c.after + "\r\n");
        const AppState back = load();
        EXPECT_EQ(back.alertImpacts, c.impacts);
        EXPECT_EQ(back.alertMinutes, c.minutes);
    }
}

// The alert keys follow the integer rules of the other keys: "0x" and "$" mark hex, a non-number
// or an empty value keeps the default, a sign is accepted, and names match in any case.
TEST_F(AlertSettings, IntegerRulesOfTheOtherKeys) {
    struct Case {
        const char* lines;
        std::int32_t impacts;
        std::int32_t minutes;
    };
    const Case cases[] = {
        {"AlertImpacts=0x02\r\nAlertMinutes=$F\r\n", 2, 15},
        {"AlertImpacts=abc\r\nAlertMinutes=\r\n", 0, 5},
        {"alertimpacts=-1\r\nALERTMINUTES=+30\r\n", -1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        writeFile(path(), std::string("[Config]\r\n") + c.lines);
        const AppState s = load();
        EXPECT_EQ(s.alertImpacts, c.impacts);
        EXPECT_EQ(s.alertMinutes, c.minutes);
    }
}

// Autosave compares save marks to learn of a change: a key of the table that the mark missed
// would reach the disk only at the close, and a key no save writes would rewrite the file for
// nothing.
TEST(SaveMark, AChangeOfAnyKeyASaveWritesOrOfWhatItWritesBesideIsSeen) {
    // The second argument of saveMark covers note edits, which AppState does not show; 0 here
    // means none.
    const AppState base;
    const SaveMark before = saveMark(base, 0);
    EXPECT_EQ(saveMark(AppState(base), 0), before);
    // Each kSettings entry names its field as a variant of member pointers; a monostate entry has
    // no AppState field.
    for (const Setting& s : kSettings) {
        if (std::holds_alternative<std::monostate>(s.member))
            continue; // made by the save from the formats
        AppState changed = base;
        // Moves the named field by the smallest step of its type. An empty optional becomes 1, so
        // the change is always visible.
        std::visit(
            [&changed](auto member) {
                using Member = decltype(member);
                if constexpr (std::is_same_v<Member, std::int32_t AppState::*>)
                    changed.*member += 1;
                else if constexpr (std::is_same_v<Member, bool AppState::*>)
                    changed.*member = !(changed.*member);
                else if constexpr (std::is_same_v<Member, std::string AppState::*>)
                    changed.*member += "x";
                else if constexpr (std::is_same_v<Member, LocalTime AppState::*>)
                    changed.*member += std::chrono::seconds(1);
                else if constexpr (std::is_same_v<Member, std::optional<std::int32_t> AppState::*>)
                    changed.*member = (changed.*member).value_or(0) + 1;
            },
            s.member);
        // A key that no save writes must leave the mark unchanged, or autosave would rewrite the
        // file for nothing.
        if (s.written == SettingWritten::never)
            EXPECT_EQ(saveMark(changed, 0), before) << s.name;
        else
            EXPECT_NE(saveMark(changed, 0), before) << s.name;
    }
    // Changes outside kSettings that a save still writes: the chosen-address flag and the event
    // list.
    const std::pair<const char*, void (*)(AppState&)> beside[] = {
        {"feed address chosen", [](AppState& s) { s.feedUrlChosen = true; }},
        {"an event fetched", [](AppState& s) { s.newsList.append(NewsEvent{}); }},
    };
    for (const auto& [what, change] : beside) {
        AppState changed = base;
        change(changed);
        EXPECT_NE(saveMark(changed, 0), before) << what;
    }
    // A nonzero second argument, meaning a note was edited, must change the mark on its own.
    EXPECT_NE(saveMark(base, 1), before) << "a note edited";
    // With an address chosen, a new address text must change the mark, since that save would write
    // it.
    AppState chosen = base;
    chosen.feedUrlChosen = true;
    AppState moved = chosen;
    moved.feedUrl = "http://example.org/week.xml";
    EXPECT_NE(saveMark(moved, 0), saveMark(chosen, 0)) << "a chosen address changed";
}

} // namespace
} // namespace pellory
