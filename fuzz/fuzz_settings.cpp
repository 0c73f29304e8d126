// Arbitrary bytes as the settings file: the store and loadconfig must take anything, and what
// was loaded must survive a save: saving it and loading again gives the same state.

#include "model/app_state.h"
#include "model/text.h"
#include "persistence/ini_store.h"
#include "persistence/settings_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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

std::int64_t toSecond(TDateTime t) {
    return std::llround(t * kSecondsPerDay);
}

std::vector<std::tuple<TDateTime, std::string, std::string, int>> sortedEvents(const AppState& s) {
    std::vector<std::tuple<TDateTime, std::string, std::string, int>> v;
    for (const TNews& n : s.newsList)
        v.emplace_back(n.datetime, n.title, n.country, n.impact);
    std::sort(v.begin(), v.end());
    return v;
}

void checkLoaded(const AppState& s) {
    for (const TNote& n : s.notesList) {
        check(!n.text.empty(), "empty note stored");
        check(isValidUtf8(n.text), "note is not UTF-8");
        check(n.date == datePart(n.date) && n.date != 0, "note day is not a whole day");
    }
    for (const TNews& n : s.newsList)
        check(isValidUtf8(n.title) && isValidUtf8(n.country), "event text is not UTF-8");
    for (std::size_t i = 1; i < s.newsList.size(); ++i)
        check(s.newsList[i - 1].datetime <= s.newsList[i].datetime, "events not sorted");
}

void checkSame(const AppState& a, const AppState& b) {
    check(a.GMTOffset == b.GMTOffset, "GMTOffset");
    check(a.UpdateInterval == b.UpdateInterval, "UpdateInterval");
    check(a.HighNews == b.HighNews && a.MediumNews == b.MediumNews && a.LowNews == b.LowNews &&
              a.Holidays == b.Holidays,
          "impact filters");
    check(a.Currencies == b.Currencies, "Currencies");
    check(a.MinimizeToTray == b.MinimizeToTray, "MinimizeToTray");
    check(a.OnTop == b.OnTop, "OnTop");
    check(a.FeedURL == b.FeedURL, "FeedURL");
    check(toSecond(a.LastUpdate) == toSecond(b.LastUpdate), "LastUpdate");
    check(a.notesList.size() == b.notesList.size(), "number of notes");
    for (std::size_t i = 0; i < a.notesList.size(); ++i) {
        check(a.notesList[i].date == b.notesList[i].date, "note day");
        check(a.notesList[i].text == b.notesList[i].text, "note text");
    }
    // Equal times may come back in another order from the sort; the set of events may not.
    check(sortedEvents(a) == sortedEvents(b), "events");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The written form reads back to itself.
    const std::string once = IniStore::fromText(text).text();
    check(IniStore::fromText(once).text() == once, "write-back form is not stable");

    const LocaleFormats formats = size % 2 ? LocaleFormats::germanLike() : LocaleFormats::usLike();
    const std::string& dir = scratchDir();
    writeWhole(dir + "/" + kIniName, data, size);

    AppState first;
    applyPathRule(first, dir);
    check(!loadconfig(first, formats), "a readable file failed to load");
    checkLoaded(first);
    check(!saveconfig(first, formats), "save failed");

    AppState second;
    applyPathRule(second, dir);
    check(!loadconfig(second, formats), "the saved file failed to load");
    checkSame(first, second);
    return 0;
}
