// What goes to disk comes back equal: the settings file across restarts, with fetches of the
// same week in between, never grows by copies of events it already holds.

#include "feed/feed_reader.h"
#include "persistence/file_copies.h"
#include "persistence/settings_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace pellory {

// Readable failure messages.
void PrintTo(const NewsEvent& n, std::ostream* os) {
    *os << "{\"" << n.title << "\", \"" << n.country << "\", " << toUnixSeconds(n.datetime)
        << " s, " << static_cast<int>(n.impact) << "}";
}

namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

const LocaleFormats kUs = LocaleFormats::usLike();

// Titles a feed can carry that a "News" line could change on the way: line breaks, tabs, bars
// at either end, text outside ASCII.
const std::vector<std::string> kTitles = {
    "CPI m/m",
    "Line&#10;break",
    "Carriage&#13;&#10;return",
    "&#9;Tab at the start",
    "Tab&#9;inside",
    "|Bar first",
    "Bar last|",
    "| Bars |both| ends |",
    "Z\xC3\xBCrich S\xC3\xA9minaire \xE2\x80\x93 \xE2\x82\xAC",
    "Del&#127;ete",
    "  Blanks   inside  ",
    "&lt;Markup&gt; &amp; more",
};
const std::vector<std::string> kCountries = {"USD", "EUR", "GBP", "JPY", "CHF",
                                             "CAD", "AUD", "NZD", "CNY", "A|LL"};
const std::vector<std::string> kImpacts = {"High", "Medium", "Low", "Holiday", "Non-Economic"};

std::string twoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// One event per `stepMinutes` from `firstMinute` (minutes since 2026-12-07 00:00 GMT) for
// `count` events. Each instant always gives the same event, so overlapping documents repeat
// the events they share; every third one has a time with seconds.
std::string feedDocument(std::int64_t firstMinute, std::int64_t count, int stepMinutes) {
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<weeklyevents>\n";
    const LocalTime monday{*encodeDate(2026, 12, 7)};
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t minute = firstMinute + k * stepMinutes;
        const DateTimeParts p = decodeDateTime(monday + std::chrono::minutes{minute});
        const auto q = static_cast<std::size_t>(minute);
        std::string time = p.hour == 0 ? "12" : std::to_string(p.hour > 12 ? p.hour - 12 : p.hour);
        time += ":" + twoDigits(p.minute);
        if (q % 3 == 0)
            time = twoDigits(p.hour) + ":" + twoDigits(p.minute) + ":" + twoDigits(int(q % 60));
        else
            time += p.hour < 12 ? "am" : "pm";
        doc += "<event><title>" + kTitles[q % kTitles.size()] + "</title><country>" +
               kCountries[q / 7 % kCountries.size()] + "</country><date>" + twoDigits(p.month) +
               "-" + twoDigits(p.day) + "-" + std::to_string(p.year) + "</date><time>" + time +
               "</time><impact>" + kImpacts[q / 3 % kImpacts.size()] + "</impact></event>\n";
    }
    return doc + "</weeklyevents>\n";
}

FeedBatch readDocument(const std::string& doc) {
    std::string error;
    auto batch = readFeed(doc, kUs, LocalTime{*encodeDate(2026, 12, 6)}, &error);
    EXPECT_TRUE(batch) << error;
    return batch.value_or(FeedBatch{});
}

// The count the last save wrote into "News=".
long writtenNewsCount(const std::string& path) {
    const std::string text = readFile(path);
    const auto at = text.find("\nNews=");
    return at == std::string::npos ? -1 : std::stol(text.substr(at + 6));
}

std::size_t duplicateCount(const NewsList& list) {
    std::map<std::tuple<std::string, std::string, Instant, int>, int> seen;
    std::size_t copies = 0;
    for (const NewsEvent& n : list)
        if (seen[{n.title, n.country, n.datetime, n.impact}]++ > 0)
            ++copies;
    return copies;
}

class Restart : public ::testing::Test {
protected:
    std::string path() const { return dir.file(kIniName); }
    AppState start() {
        AppState state;
        applyPathRule(state, dir.path());
        EXPECT_EQ(loadSettings(state, kUs), std::nullopt);
        EXPECT_EQ(state.unreadNoteLines + state.unreadEventLines, 0u);
        return state;
    }
    void close(AppState& state) { ASSERT_EQ(saveSettings(state, kUs), std::nullopt); }

    TempDir dir;
};

void expectSameState(const AppState& a, const AppState& b) {
    EXPECT_EQ(a.gmtOffset, b.gmtOffset);
    EXPECT_EQ(a.updateInterval, b.updateInterval);
    EXPECT_EQ((std::vector<bool>{a.highNews, a.mediumNews, a.lowNews, a.holidays, a.minimizeToTray,
                                 a.onTop}),
              (std::vector<bool>{b.highNews, b.mediumNews, b.lowNews, b.holidays, b.minimizeToTray,
                                 b.onTop}));
    EXPECT_EQ(a.currencies, b.currencies);
    EXPECT_EQ(a.lastUpdate, b.lastUpdate);
    EXPECT_EQ(a.feedUrl, b.feedUrl);
    ASSERT_EQ(a.notesList.size(), b.notesList.size());
    for (std::size_t i = 0; i < a.notesList.size(); ++i) {
        EXPECT_EQ(a.notesList[i].date, b.notesList[i].date);
        EXPECT_EQ(a.notesList[i].text, b.notesList[i].text);
    }
    EXPECT_EQ(std::vector<NewsEvent>(a.newsList.begin(), a.newsList.end()),
              std::vector<NewsEvent>(b.newsList.begin(), b.newsList.end()));
}

TEST_F(Restart, LoadSaveLoadIsEqualAndAnUnchangedStateSavesTheSameBytes) {
    writeFile(path(), "[Config]\r\nGMTOffset=-5\r\nFeedURL=file:///tmp/feed.xml\r\n");
    AppState first = start();
    first.currencies = "EUR,JPY";
    first.lowNews = false;
    first.onTop = true;
    first.updateInterval = 5;
    first.lastUpdate = *encodeDateTime({2026, 12, 13, 21, 5, 7, 0});
    first.notesList.push_back({*encodeDate(2026, 12, 8), "Line one\r\nZ\xC3\xBCrich | \t tab"});
    first.notesList.push_back({*encodeDate(1999, 1, 31), " leading blank"});
    ASSERT_TRUE(mergeBatch(first, readDocument(feedDocument(0, 500, 13)), first.lastUpdate));
    // Far times, before 1899-12-30 as well.
    first.newsList.append({"Old", "USD", fromUnixSeconds(-62135596800 + 3723), impactLow});
    first.newsList.append({"Older", "USD", fromUnixSeconds(-2209161600 - 64800), impactLow});
    first.newsList.append({"Late", "EUR", fromUnixSeconds(253402300799), impactHigh});
    first.newsList.sortAll();
    close(first);
    const std::string once = readFile(path());

    AppState second = start();
    expectSameState(first, second);
    close(second);
    EXPECT_TRUE(readFile(path()) == once) << "the second save wrote other bytes";
    expectSameState(first, start());
}

// The same day fetched again after a restart adds nothing, for every minute of a week and with
// or without a fixed offset in the file.
TEST_F(Restart, FetchingCachedEventsAgainAfterARestartAddsNothing) {
    for (const char* config : {"", "[Config]\r\nGMTOffset=2\r\n"}) {
        for (std::int64_t day = 0; day < 7; ++day) {
            SCOPED_TRACE(std::string(config) + " day " + std::to_string(day));
            writeFile(path(), config);
            const std::string doc = feedDocument(day * 1440, 1440, 1);
            AppState before = start();
            ASSERT_TRUE(mergeBatch(before, readDocument(doc), before.lastUpdate));
            ASSERT_EQ(before.newsList.size(), 1440u);
            close(before);

            AppState after = start();
            ASSERT_EQ(after.newsList.size(), 1440u);
            ASSERT_TRUE(mergeBatch(after, readDocument(doc), after.lastUpdate));
            EXPECT_EQ(after.newsList.size(), 1440u);
            EXPECT_EQ(duplicateCount(after.newsList), 0u);
        }
    }
}

// Many runs of the program on one file: start, fetch a week that overlaps the cache, type and
// clear notes on random days, close.
TEST_F(Restart, ManyRunsKeepEveryNoteAndAddNoCopies) {
    const unsigned seed = 20261207;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::map<Day, std::string> typed; // what the user left on each day
    const Day firstDay = *encodeDate(2026, 12, 7);
    std::int64_t weekStart = 0; // minutes since 2026-12-07
    LocalTime now = LocalTime{firstDay} + std::chrono::hours{9};
    bool capReached = false;

    struct Editor final : NoteEditor {
        bool isEmpty() const override { return true; }
        std::string exportBytes() const override { return {}; }
        void importBytes(std::string_view) override {}
    } editor;

    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        AppState state = start();
        if (run > 0) {
            ASSERT_EQ(static_cast<long>(state.newsList.size()), writtenNewsCount(path()));
        }
        ASSERT_LE(state.newsList.size(), NewsList::kMaxNews);
        ASSERT_EQ(duplicateCount(state.newsList), 0u);
        capReached = capReached || state.newsList.size() == NewsList::kMaxNews;
        std::map<Day, std::string> loaded;
        for (const Note& n : state.notesList)
            loaded[n.date] = n.text;
        ASSERT_EQ(loaded, typed);

        // A week that starts a few days after the last one: the two overlap.
        weekStart += static_cast<std::int64_t>(rng() % 4) * 1440;
        ASSERT_TRUE(mergeBatch(state, readDocument(feedDocument(weekStart, 7 * 96 * 2, 7)), now));

        for (int edit = 0; edit < 3; ++edit) {
            const Day day = firstDay + std::chrono::days{rng() % 60};
            std::string text;
            if (rng() % 4 != 0) {
                static const std::vector<std::string> pieces = {
                    "a", "Z", " ", "\r\n", "\xC3\xA9", "\xE2\x82\xAC", "|", "=", "\t", "[x]", "0"};
                for (unsigned k = rng() % 40 + 1; k > 0; --k)
                    text += pieces[rng() % pieces.size()];
            }
            storeNote(state.notesList, editor, &text, day);
            if (text.empty())
                typed.erase(day);
            else
                typed[day] = text;
        }
        close(state);
        now += std::chrono::days{1};
    }
    EXPECT_TRUE(capReached);
}

TEST_F(Restart, ASaveRemovesWhatAnInterruptedSaveLeftBehind) {
    const std::vector<std::string> leftovers = {"Pellory.ini.tmp-abcd1234",
                                                "Pellory.ini.tmp-0z9y8x7w"};
    const std::vector<std::string> others = {
        "Pellory.ini.tmp-abcd123", "Pellory.ini.tmp-ABCD1234", "Pellory.ini.tmp-abcd12345",
        "Other.ini.tmp-abcd1234",  "Pellory.ini.bak",          "xPellory.ini.tmp-abcd1234"};
    for (const auto& name : leftovers)
        writeFile(dir.file(name), "[Config]\r\nHalf");
    for (const auto& name : others)
        writeFile(dir.file(name), "keep");
    // Without the lock such a file may be another writer's, in flight.
    AppState state = start();
    close(state);
    for (const auto& name : leftovers)
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
    state.settingsLocked = true;
    close(state);
    for (const auto& name : leftovers)
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    for (const auto& name : others)
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
}

// The events' titles and the notes' texts of a state, each run together in list order.
std::string titles(const AppState& s) {
    std::string out;
    for (const NewsEvent& n : s.newsList)
        out += n.title;
    return out;
}
std::string noteTexts(const AppState& s) {
    std::string out;
    for (const Note& n : s.notesList)
        out += n.text;
    return out;
}

// The loader keeps every line it can read, says how many it could not, and the first save that
// drops those keeps the file as it was read in Pellory.ini.bak; the saved file then reads back
// the same, with nothing left unread.
TEST_F(Restart, TheLoaderKeepsWhatItCanReadAndTheSaveKeepsACopyOfTheRest) {
    using namespace std::string_literals;
    const std::string news3 = "[News]\r\nNews=3\r\nn1=A|USD|0|1\r\n";
    struct Case {
        const char* what;
        std::string file;
        std::string events; // titles in list order
        std::string notes;  // texts in list order
        std::size_t unreadNotes, unreadEvents;
    };
    const Case cases[] = {
        {"a bad number is skipped alone", news3 + "n2=B|USD|60 |3\r\nn3=C|EUR|120|2\r\n", "AC", "",
         0, 1},
        {"a line of two fields is skipped alone", news3 + "n2=No|bars\r\nn3=C|EUR|120|2\r\n", "AC",
         "", 0, 1},
        {"a time no calendar holds", news3 + "n2=B|USD|99999999999999|1\r\nn3=C|EUR|120|2\r\n",
         "AC", "", 0, 1},
        {"an empty line holds nothing to lose", news3 + "n2=\r\nn3=C|EUR|120|2\r\n", "AC", "", 0,
         0},
        {"a count smaller than the entries",
         "[News]\r\nNews=1\r\nn1=A|USD|0|1\r\nn2=B|EUR|60|2\r\n"
         "n3=C|EUR|120|2\r\n",
         "ABC", "", 0, 0},
        {"a NUL byte is a byte of its line, read as the blank a save writes",
         "[News]\r\nNews=2\r\nn1=T\0x|USD|0|1\r\nn2=B|EUR|60|2\r\n[Mine]\r\nkey=value\r\n"s, "T xB",
         "", 0, 0},
        {"equal times keep the file's order",
         "[News]\r\nNews=4\r\nn1=D|USD|60|1\r\nn2=B|USD|60|1\r\nn3=A|USD|0|1\r\nn4=C|USD|60|1\r\n",
         "ADBC", "", 0, 0},
        {"an earlier copy of News is not read",
         "[News]\r\nNews=1\r\nn1=Old|USD|0|1\r\n[News]\r\nNews=1\r\nn1=New|USD|0|1\r\n", "New", "",
         0, 1},
        {"details of another shape",
         news3 + "n2=B|EUR|60|2\r\nn3=C|EUR|120|2\r\n[Details]\r\n"
                 "Details=2\r\nn1=A|USD|0|1|1%\r\nn2=Gone|USD|0|1|1%|2%\r\n",
         "ABC", "", 0, 1},
        {"a count smaller than the notes",
         "[Notes]\r\nNotes=1\r\nn1d=12/7/2026\r\nn1=41\r\nn2d=12/8/2026\r\nn2=42\r\n"
         "n3d=12/9/2026\r\nn3=43\r\n",
         "", "ABC", 0, 0},
        {"notes without a readable day",
         "[Notes]\r\nNotes=4\r\nn1d=12/7/2026\r\nn1=41\r\nn2d=bad\r\nn2=42\r\nn3=43\r\n"
         "n4d=12/9/2026\r\nn4=\r\nstray=1\r\n",
         "", "A", 4, 0},
        {"two copies of Notes are merged by day, the later winning",
         "[Notes]\r\nNotes=2\r\nn1d=12/7/2026\r\nn1=41\r\nn2d=12/8/2026\r\nn2=42\r\n[Other]\r\n"
         "k=v\r\n[Notes]\r\nNotes=1\r\nn1d=12/8/2026\r\nn1=5A\r\nn2d=12/9/2026\r\nn2=43\r\n",
         "", "AZC", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const FileCopy& copy : existingCopies(path()))
            std::filesystem::remove(copy.path);
        writeFile(path(), c.file);
        AppState state;
        applyPathRule(state, dir.path());
        state.settingsLocked = true;
        ASSERT_EQ(loadSettings(state, kUs), std::nullopt);
        EXPECT_EQ(titles(state), c.events);
        EXPECT_EQ(noteTexts(state), c.notes);
        EXPECT_EQ(state.unreadNoteLines, c.unreadNotes);
        EXPECT_EQ(state.unreadEventLines, c.unreadEvents);

        close(state);
        // None of these files is one the program wrote: each is kept whole, once.
        ASSERT_EQ(state.copiesMade.size(), 1u);
        EXPECT_EQ(state.copiesMade[0].path, backupFileOf(path()));
        EXPECT_EQ(readFile(backupFileOf(path())), c.file);
        EXPECT_EQ(std::filesystem::status(backupFileOf(path())).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        const std::string saved = readFile(path());
        EXPECT_EQ(saved.find("[Mine]") != std::string::npos,
                  c.file.find("[Mine]") != std::string::npos);
        // What was read comes back whole, and a second run changes nothing.
        AppState again = start();
        EXPECT_EQ(noteTexts(again), c.notes);
        EXPECT_EQ(titles(again), c.events);
        close(again);
        EXPECT_EQ(readFile(path()), saved);
    }
}

} // namespace
} // namespace pellory
