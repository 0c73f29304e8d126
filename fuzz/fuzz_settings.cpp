// Arbitrary bytes as the settings file: the store and loadSettings must take anything, and what
// was loaded must survive a save: saving it and loading again gives the same state, and every
// byte of the file that the save does not give back is in a copy of it. Every
// numbered "News" line is either loaded or counted as skipped, so that a failure the loader
// swallows shows as lines missing from both.

#include "model/app_state.h"
#include "model/text.h"
#include "persistence/file_copies.h"
#include "persistence/ini_store.h"
#include "persistence/settings_check.h"
#include "persistence/settings_file.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using namespace pellory;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_settings: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok)
        fail(what);
}

const std::string& scratchDir() {
    // tmpfs when there is one: every run syncs the file twice.
    static const std::string dir = [] {
        std::string pattern =
            (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz-XXXXXX");
        if (!::mkdtemp(pattern.data()))
            fail("no scratch directory");
        return pattern;
    }();
    return dir;
}

void writeWhole(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(fd >= 0, "cannot write the input file");
    check(::write(fd, data, size) == static_cast<ssize_t>(size), "short write");
    ::close(fd);
}

std::string readWhole(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY);
    check(fd >= 0, "cannot read the saved file");
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

std::int64_t toSecond(LocalTime t) {
    return std::chrono::round<std::chrono::seconds>(t).time_since_epoch().count();
}

std::vector<std::tuple<Instant, std::string, std::string, int>> sortedEvents(const AppState& s) {
    std::vector<std::tuple<Instant, std::string, std::string, int>> v;
    for (const NewsEvent& n : s.newsList)
        v.emplace_back(n.datetime, n.title, n.country, n.impact);
    std::sort(v.begin(), v.end());
    return v;
}

void checkLoaded(const AppState& s) {
    for (const Note& n : s.notesList) {
        check(!n.text.empty(), "empty note stored");
        check(isValidUtf8(n.text), "note is not UTF-8");
        check(n.date != kDayZero, "note day is day zero");
    }
    for (const NewsEvent& n : s.newsList)
        check(isValidUtf8(n.title) && isValidUtf8(n.country), "event text is not UTF-8");
    for (std::size_t i = 1; i < s.newsList.size(); ++i)
        check(s.newsList[i - 1].datetime <= s.newsList[i].datetime, "events not sorted");
}

void checkSame(const AppState& a, const AppState& b) {
    check(a.gmtOffset == b.gmtOffset, "GMTOffset");
    check(a.updateInterval == b.updateInterval, "UpdateInterval");
    check(a.highNews == b.highNews && a.mediumNews == b.mediumNews && a.lowNews == b.lowNews &&
              a.holidays == b.holidays,
          "impact filters");
    check(a.currencies == b.currencies, "Currencies");
    check(a.minimizeToTray == b.minimizeToTray, "MinimizeToTray");
    check(a.onTop == b.onTop, "OnTop");
    check(a.feedUrl == b.feedUrl, "FeedURL");
    check(toSecond(a.lastUpdate) == toSecond(b.lastUpdate), "LastUpdate");
    check(a.notesList.size() == b.notesList.size(), "number of notes");
    for (std::size_t i = 0; i < a.notesList.size(); ++i) {
        check(a.notesList[i].date == b.notesList[i].date, "note day");
        check(a.notesList[i].text == b.notesList[i].text, "note text");
    }
    check(sortedEvents(a) == sortedEvents(b), "events");
}

// Counted from the store alone: the lines of every copy of `section` that a load must either
// take or count as not read. Per copy, one for each index whose last line has a value (a note's
// day and text one each), and one for each entry that is neither the count nor numbered.
std::size_t numberedLines(const IniStore& ini, std::string_view section, bool withDays) {
    std::map<std::pair<std::size_t, std::int64_t>, std::pair<bool, bool>> lines; // text, day
    std::size_t strays = 0;
    ini.forEachEntryOfEveryCopy(
        section, [&](std::size_t copy, std::string_view name, std::string_view value) {
            if (equalsIgnoreAsciiCase(name, section))
                return;
            const auto stray = [&] { ++strays; };
            if (name.size() < 2 || (name[0] != 'n' && name[0] != 'N'))
                return stray();
            name.remove_prefix(1);
            const bool day = withDays && (name.back() == 'd' || name.back() == 'D');
            if (day)
                name.remove_suffix(1);
            std::int64_t index = 0;
            const auto r = std::from_chars(name.data(), name.data() + name.size(), index);
            if (name.empty() || name.size() > 18 || name[0] < '1' || name[0] > '9' ||
                r.ec != std::errc() || r.ptr != name.data() + name.size())
                return stray();
            auto& entry = lines[{copy, index}];
            (day ? entry.second : entry.first) = !value.empty();
        });
    std::size_t count = strays;
    for (const auto& [key, entry] : lines)
        count += entry.first ? 1 + (entry.second ? 1 : 0) : 0;
    return count;
}

// The state loaded from `text` after every section of the given name is taken out of it.
AppState loadWithout(std::string_view text, std::initializer_list<std::string_view> sections,
                     const LocaleFormats& formats, IniStore& rest) {
    rest = IniStore::fromText(text);
    for (const std::string_view section : sections)
        while (rest.sectionExists(section))
            rest.eraseSection(section);
    const std::string reduced = rest.text();
    rest = IniStore::fromText(reduced);
    const std::string& dir = scratchDir();
    writeWhole(dir + "/" + kIniName, reinterpret_cast<const uint8_t*>(reduced.data()),
               reduced.size());
    AppState s;
    applyPathRule(s, dir);
    check(!loadSettings(s, formats), "a reduced file failed to load");
    return s;
}

void checkEveryLineAccountedFor(std::string_view text, const AppState& whole,
                                const LocaleFormats& formats) {
    const IniStore all = IniStore::fromText(text);
    check(whole.newsList.size() + whole.notesList.size() + whole.unreadNoteLines +
                  whole.unreadEventLines <=
              numberedLines(all, "News", false) + numberedLines(all, "Notes", true) +
                  numberedLines(all, "Details", false),
          "more lines loaded or not read than the file holds");

    // Without notes (which may replace each other by day) and details, every News line is an
    // event or counted as not read, and the events are those of the whole file.
    IniStore rest;
    const AppState newsOnly = loadWithout(text, {"Notes", "Details"}, formats, rest);
    check(newsOnly.newsList.size() + newsOnly.unreadEventLines ==
              numberedLines(rest, "News", false),
          "News lines neither loaded nor counted as not read");
    check(sortedEvents(newsOnly) == sortedEvents(whole), "events differ without the notes");

    const AppState notesOnly = loadWithout(text, {"News", "Details"}, formats, rest);
    check(notesOnly.notesList.size() + notesOnly.unreadNoteLines <=
              numberedLines(rest, "Notes", true),
          "more notes loaded or not read than the file holds");
    check(notesOnly.notesList.size() == whole.notesList.size(), "notes differ without the events");
    for (std::size_t i = 0; i < whole.notesList.size(); ++i)
        check(notesOnly.notesList[i].date == whole.notesList[i].date &&
                  notesOnly.notesList[i].text == whole.notesList[i].text,
              "notes differ without the events");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The written form reads back to itself.
    const std::string once = IniStore::fromText(text).text();
    check(IniStore::fromText(once).text() == once, "write-back form is not stable");

    const LocaleFormats formats = size % 2 ? LocaleFormats::germanLike() : LocaleFormats::usLike();
    const std::string& dir = scratchDir();
    for (const FileCopy& c : existingCopies(dir + "/" + kIniName))
        ::unlink(c.path.c_str());
    writeWhole(dir + "/" + kIniName, data, size);

    AppState first;
    applyPathRule(first, dir);
    // A file in a wide encoding is refused before it is read, and so never overwritten.
    if (settingsFileRefusal(dir + "/" + kIniName, true)) {
        check(loadSettings(first, formats).has_value() && first.settingsUnreadable,
              "a refused file was read");
        check(saveSettings(first, formats).has_value(), "a refused file was saved over");
        return 0;
    }
    check(!loadSettings(first, formats), "a readable file failed to load");
    checkLoaded(first);
    check(!saveSettings(first, formats), "save failed");
    // Every byte the save dropped is in a copy: unless the save gave the file back as it was,
    // a copy holds the file as read, whole.
    const std::string afterSave = readWhole(dir + "/" + kIniName);
    if (afterSave != text && !text.empty()) {
        const auto copies = existingCopies(dir + "/" + kIniName);
        check(std::any_of(copies.begin(), copies.end(),
                          [&](const FileCopy& c) { return readWhole(c.path) == text; }),
              "a save replaced bytes that no copy holds");
    }

    AppState second;
    applyPathRule(second, dir);
    check(!loadSettings(second, formats), "the saved file failed to load");
    checkSame(first, second);
    // A second start changes nothing: the saved file saves to the same bytes.
    const std::string saved = readWhole(dir + "/" + kIniName);
    check(!saveSettings(second, formats), "the second save failed");
    check(readWhole(dir + "/" + kIniName) == saved, "a second save changed the file");

    checkEveryLineAccountedFor(text, first, formats);
    return 0;
}
