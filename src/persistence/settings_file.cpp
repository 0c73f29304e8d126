#include "persistence/settings_file.h"

#include "model/notes.h"
#include "model/text.h"
#include "persistence/ini_dates.h"
#include "persistence/ini_store.h"
#include "persistence/large_buffer.h"
#include "persistence/settings_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace pellory {

namespace {

constexpr const char* kConfig = "Config";
constexpr const char* kNotes = "Notes";
constexpr const char* kNews = "News";
constexpr const char* kDetails = "Details";

// Event times the calendar can show at all: 0001-01-01 to 9999-12-31 23:59:59.
constexpr std::int64_t kFirstSecond = -62135596800;
constexpr std::int64_t kLastSecond = 253402300799;

// The key names n<i> and n<i>d, built without allocating.
class NumberedKey {
public:
    std::string_view operator()(std::int64_t i, bool dayKey = false) {
        buf_[0] = 'n';
        char* end = std::to_chars(buf_ + 1, buf_ + sizeof buf_ - 1, i).ptr;
        if (dayKey)
            *end++ = 'd';
        return {buf_, static_cast<std::size_t>(end - buf_)};
    }

private:
    char buf_[24];
};

// A numbered section ("Notes", "News") as its lookups would see it, in one pass over its lines
// instead of one lookup per key: the count (the key named like the section), and for every i in
// 1..count that has a key n<i> or n<i>d, the value of each (the last line of that name). Every
// other i in 1..count finds neither key and is skipped by the loops, so visiting only these
// gives the result of the loop over 1..count, whatever the count says.
struct NumberedItem {
    std::int64_t index = 0;
    std::optional<std::string_view> value; // n<i>
    std::optional<std::string_view> day;   // n<i>d
};

struct NumberedHit {
    std::int64_t index;
    bool day;
    std::string_view value;
};

// The load's passing lists (each numbered section's entries, twice, the notes' days and the
// events' sort keys) in one block for the whole load, sized from the sections' lengths: one
// large block (see model/large_allocation.h) instead of one per list.
class LoadScratch {
public:
    explicit LoadScratch(const IniStore& ini)
        : block_(std::max<std::size_t>(1, bytesFor(ini))), resource_(block_.data(), block_.size()) {
    }
    std::pmr::memory_resource* resource() { return &resource_; }

private:
    static std::size_t bytesFor(const IniStore& ini) {
        std::size_t bytes = 0;
        for (const char* section : {kNotes, kNews, kDetails})
            bytes += ini.lineCount(section) * (sizeof(NumberedHit) + sizeof(NumberedItem)) + 64;
        // The sort of the events read.
        bytes += ini.lineCount(kNews) * NewsList::kSortBytesPerEntry + 64;
        // The notes' days: a node and a bucket or two per note.
        return bytes + ini.lineCount(kNotes) * kDayEntryBytes;
    }
    static constexpr std::size_t kDayEntryBytes = 64;
    LargeBuffer block_;
    // What does not fit goes to the heap.
    std::pmr::monotonic_buffer_resource resource_;
};

// `beyondCount` gets the number of numbered entries past the count, which no loop reaches.
using NumberedItems = std::pmr::vector<NumberedItem>;

NumberedItems numberedItems(const IniStore& ini, std::string_view section, bool withDays,
                            std::size_t& beyondCount, LoadScratch& scratch) {
    using Hit = NumberedHit;
    std::pmr::vector<Hit> hits(scratch.resource());
    hits.reserve(ini.lineCount(section));
    std::optional<std::string_view> countText;
    ini.forEachEntry(section, [&](std::string_view name, std::string_view value) {
        if (name.size() == section.size() && equalsIgnoreAsciiCase(name, section)) {
            countText = value;
            return;
        }
        if (name.size() < 2 || (name[0] != 'n' && name[0] != 'N'))
            return;
        name.remove_prefix(1);
        const bool day = withDays && (name.back() == 'd' || name.back() == 'D');
        if (day)
            name.remove_suffix(1);
        // Lookups spell the number 1, 2, ... without sign or leading zeros, so "n01" and "n-1"
        // are never found.
        if (name.empty() || name[0] < '1' || name[0] > '9' || name.size() > 10)
            return;
        std::int64_t i = 0;
        const auto r = std::from_chars(name.data(), name.data() + name.size(), i);
        if (r.ec != std::errc() || r.ptr != name.data() + name.size())
            return;
        hits.push_back({i, day, value});
    });
    const std::int32_t count = countText ? parseIniInteger(*countText).value_or(0) : 0;

    // Files the program wrote are in order already; a stable sort keeps the file order of
    // repeated names, so the last line of a name still wins.
    const auto byIndex = [](const Hit& a, const Hit& b) { return a.index < b.index; };
    if (!std::is_sorted(hits.begin(), hits.end(), byIndex))
        std::stable_sort(hits.begin(), hits.end(), byIndex);
    NumberedItems items(scratch.resource());
    items.reserve(hits.size());
    for (const Hit& h : hits) {
        if (h.index > count) {
            beyondCount += static_cast<std::size_t>(&hits.back() - &h) + 1;
            break;
        }
        if (items.empty() || items.back().index != h.index)
            items.push_back({h.index, {}, {}});
        (h.day ? items.back().day : items.back().value) = h.value;
    }
    return items;
}

// Notes and titles are UTF-8; a file written on the original platform holds Windows-1252.
std::string utf8Text(std::string bytes) {
    return isAscii(bytes) ? bytes : toUtf8Lenient(bytes);
}

// The four fields of an event line, split at "|"; nullopt unless there are exactly four.
std::optional<std::array<std::string_view, 4>> eventFields(std::string_view line) {
    std::array<std::string_view, 4> f;
    for (std::size_t k = 0; k < 3; ++k) {
        const auto bar = line.find('|');
        if (bar == std::string_view::npos)
            return std::nullopt;
        f[k] = line.substr(0, bar);
        line.remove_prefix(bar + 1);
    }
    if (line.find('|') != std::string_view::npos)
        return std::nullopt;
    f[3] = line;
    return f;
}

void readNotes(const IniStore& ini, NotesList& notes, const LocaleFormats& formats,
               std::size_t& skipped, LoadScratch& scratch) {
    const auto items = numberedItems(ini, kNotes, true, skipped, scratch);
    if (items.empty())
        return;

    // savenote's rule (the first entry of the same day is replaced in place, else the note is
    // appended) without its scan of the whole list for every note read.
    std::pmr::unordered_map<TDateTime, std::size_t> byDay(scratch.resource());
    byDay.reserve(notes.size() + items.size());
    // One block for the list, not a block per doubling.
    notes.reserve(notes.size() + items.size());
    for (std::size_t k = 0; k < notes.size(); ++k)
        byDay.emplace(datePart(notes[k].date), k);

    for (const NumberedItem& item : items) {
        const TDateTime day =
            item.day && !item.day->empty() ? formats.parseDate(*item.day).value_or(0) : 0;
        if (day == 0 || !item.value) {
            ++skipped;
            continue;
        }
        std::string text = utf8Text(decodeHexBytes(*item.value));
        if (text.empty()) {
            ++skipped;
            continue;
        }
        const auto [it, added] = byDay.emplace(day, notes.size());
        if (added)
            notes.push_back(TNote{day, std::move(text)});
        else
            notes[it->second] = TNote{day, std::move(text)};
    }
}

// A line whose time or impact is not an integer ends the load there, keeping what came before.
void readNews(const IniStore& ini, NewsList& news, std::size_t& skipped, LoadScratch& scratch) {
    const auto items = numberedItems(ini, kNews, false, skipped, scratch);
    news.reserve(news.size() + items.size());
    for (auto item = items.begin(); item != items.end(); ++item) {
        const auto fields = item->value ? eventFields(*item->value)
                                        : std::optional<std::array<std::string_view, 4>>();
        if (!fields) {
            ++skipped;
            continue;
        }
        const auto seconds = parseIniInteger64((*fields)[2]);
        const auto impact = parseIniInteger((*fields)[3]);
        if (!seconds || !impact) {
            skipped += static_cast<std::size_t>(items.end() - item);
            return;
        }
        // A time no calendar day can hold is no event to show; the rest of the file still is.
        if (*seconds < kFirstSecond || *seconds > kLastSecond) {
            ++skipped;
            continue;
        }
        news.append(TNews{utf8Text(std::string((*fields)[0])), utf8Text(std::string((*fields)[1])),
                          fromUnixSeconds(*seconds),
                          static_cast<std::uint8_t>(static_cast<std::uint32_t>(*impact) & 0xFF)});
    }
}

// "Details" lines, title|currency|seconds|impact|forecast|previous, matched to the cached
// events by the first four fields. A line of another shape, or one that matches no event, is
// left out; the next save drops it. Lines of another shape count as skipped.
void readDetails(const IniStore& ini, NewsList& news, std::size_t& skipped, LoadScratch& scratch) {
    DetailsByEvent byEvent;
    for (const NumberedItem& item : numberedItems(ini, kDetails, false, skipped, scratch)) {
        if (!item.value)
            continue;
        const TStringArray pieces = splitstr("|", *item.value);
        const auto seconds = pieces.size() == 6 ? parseIniInteger64(pieces[2]) : std::nullopt;
        const auto impact = pieces.size() == 6 ? parseIniInteger(pieces[3]) : std::nullopt;
        if (!seconds || !impact || *seconds < kFirstSecond || *seconds > kLastSecond) {
            ++skipped;
            continue;
        }
        TNews key{utf8Text(pieces[0]), utf8Text(pieces[1]), fromUnixSeconds(*seconds),
                  static_cast<std::uint8_t>(static_cast<std::uint32_t>(*impact) & 0xFF)};
        byEvent.insert_or_assign(std::move(key),
                                 TNewsDetails{utf8Text(pieces[4]), utf8Text(pieces[5])});
    }
    news.applyDetails(byEvent);
}

// The pieces of an event's "News" line in order: its fields, in which a "|" would split the line
// and is written as a blank (out.field), and the program's own separators and digits, written
// as they are (out.own).
template <typename Out> void newsLinePieces(const TNews& n, Out& out) {
    out.field(n.title);
    out.own("|");
    out.field(n.country);
    // "|" seconds (at most 20 characters) "|" impact (at most 3).
    char tail[32] = {'|'};
    char* const pipe = std::to_chars(tail + 1, tail + 21, toUnixSeconds(n.datetime)).ptr;
    *pipe = '|';
    const char* const end = std::to_chars(pipe + 1, tail + sizeof tail, unsigned{n.impact}).ptr;
    out.own({tail, static_cast<std::size_t>(end - tail)});
}

// ... and of its "Details" line: the "News" line, then |forecast|previous.
template <typename Out> void detailsLinePieces(const TNews& n, Out& out) {
    newsLinePieces(n, out);
    out.own("|");
    out.field(n.details.forecast);
    out.own("|");
    out.field(n.details.previous);
}

struct StringLine {
    std::string text;
    void field(std::string_view piece) {
        const std::size_t at = text.size();
        text += piece;
        std::replace(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), '|', ' ');
    }
    void own(std::string_view piece) { text += piece; }
};

// The same into the file's text, which also blanks CR, LF and NUL in the fields.
struct EntryLine {
    SectionWriter& out;
    void field(std::string_view piece) { out.value(piece, '|'); }
    void own(std::string_view piece) { out.valueVerbatim(piece); }
};

// A numbered section written anew: its count under its own name, then one entry per item.
void numberedSection(SectionWriter& out, std::string_view name, std::size_t count) {
    char buf[24];
    out.section(name);
    out.entry(name,
              {buf, std::to_chars(buf, buf + sizeof buf, static_cast<std::int32_t>(count)).ptr});
}

void writeNotes(SectionWriter& out, const NotesList& notes, const LocaleFormats& formats) {
    if (notes.empty())
        return;
    numberedSection(out, kNotes, notes.size());
    NumberedKey key;
    std::int64_t i = 0;
    for (const TNote& note : notes) {
        ++i;
        out.entry(key(i, true), formats.formatDate(note.date));
        out.key(key(i));
        out.valueHex(note.text);
        out.endEntry();
    }
}

// "Details" only when some event has details, so that a file without them stays as it was.
void writeNews(SectionWriter& out, const NewsList& news) {
    numberedSection(out, kNews, news.size());
    NumberedKey key;
    std::int64_t i = 0;
    std::size_t withDetails = 0;
    EntryLine line{out};
    // Each title lives in a block of its own: asked for a few events ahead, it is in the cache
    // by the time its line is written.
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = 0; k < news.size(); ++k) {
        if (k + kAhead < news.size())
            __builtin_prefetch(news[k + kAhead].title.data());
        const TNews& n = news[k];
        out.key(key(++i));
        newsLinePieces(n, line);
        out.endEntry();
        withDetails += n.details.empty() ? 0 : 1;
    }
    if (withDetails == 0)
        return;
    numberedSection(out, kDetails, withDetails);
    i = 0;
    for (const TNews& n : news) {
        if (n.details.empty())
            continue;
        out.key(key(++i));
        detailsLinePieces(n, line);
        out.endEntry();
    }
}

} // namespace

std::string newsLine(const TNews& n) {
    StringLine line;
    newsLinePieces(n, line);
    return std::move(line.text);
}

std::string detailsLine(const TNews& n) {
    StringLine line;
    detailsLinePieces(n, line);
    return std::move(line.text);
}

void applyPathRule(AppState& state, const std::string& currentDir) {
    state.AppDir = currentDir;
    if (state.AppDir.empty() || state.AppDir.back() != '/')
        state.AppDir += '/';
    state.IniFileName = state.AppDir + kIniName;
}

std::optional<std::string> loadconfig(AppState& state, const LocaleFormats& formats) {
    if (auto refused = settingsFileRefusal(state.IniFileName, false)) {
        state.settingsUnreadable = true;
        return refused;
    }
    IniStore ini;
    try {
        ini = IniStore(state.IniFileName);
    } catch (const IniFileError& e) {
        state.settingsUnreadable = true;
        return e.what();
    }

    state.skippedLines = 0;
    // The readers' work space, and the sort's after them.
    std::optional<LoadScratch> scratch;
    // One guarded block: a failure keeps what was read before it and skips the rest.
    try {
        const std::int32_t offset = ini.readInteger(kConfig, "GMTOffset", kNoGmtOffset);
        state.GMTOffset =
            offset == kNoGmtOffset ? std::nullopt : std::optional<std::int32_t>(offset);
        state.UpdateInterval = ini.readInteger(kConfig, "UpdateInterval", 2);
        state.HighNews = ini.readBool(kConfig, "HighNews", true);
        state.MediumNews = ini.readBool(kConfig, "MediumNews", true);
        state.LowNews = ini.readBool(kConfig, "LowNews", true);
        state.Holidays = ini.readBool(kConfig, "Holidays", true);
        state.Currencies = ini.readString(kConfig, "Currencies", kDefaultCurrencies);
        state.MinimizeToTray = ini.readBool(kConfig, "MinimizeToTray", false);
        state.LastUpdate = readDateTime(ini, kConfig, "LastUpdate", 0, formats);
        state.OnTop = ini.readBool(kConfig, "OnTop", false);
        state.FeedURL = ini.readString(kConfig, "FeedURL", "");
        state.AlertImpacts = ini.readInteger(kConfig, "AlertImpacts", 0);
        state.AlertMinutes = ini.readInteger(kConfig, "AlertMinutes", 5);
        scratch.emplace(ini);
        readNotes(ini, state.notesList, formats, state.skippedLines, *scratch);
        readNews(ini, state.newsList, state.skippedLines, *scratch);
        readDetails(ini, state.newsList, state.skippedLines, *scratch);
    } catch (const std::bad_alloc&) {
        // The readers skip what they cannot read; only memory can run out (a string or list
        // that cannot grow), and what was read before it stays.
    } catch (const std::length_error&) {
    }

    state.newsList.sortAll(scratch ? scratch->resource() : nullptr);
    // No cached events: a fetch is due at once.
    if (state.LastUpdate != 0 && state.newsList.empty())
        state.LastUpdate = 0;
    return std::nullopt;
}

std::optional<std::string> saveconfig(AppState& state, const LocaleFormats& formats) {
    if (state.settingsUnreadable)
        return "The settings file \"" + state.IniFileName +
               "\" could not be read at start, so it was left untouched; the changes of this "
               "session are not saved.";

    // Without events the "News" and "Details" read stay exactly as they were; "Notes" is always
    // written anew, and an earlier copy the load never saw must not come back next time.
    const bool news = !state.newsList.empty();
    IniStore ini;
    try {
        // Reread as it is now, so that keys the program does not write survive.
        ini = news ? IniStore(state.IniFileName, {kNotes, kNews, kDetails})
                   : IniStore(state.IniFileName, {kNotes});
    } catch (const IniFileError& e) {
        return e.what();
    }

    // One guarded block: a failure keeps the writes made before it.
    try {
        ini.writeString(kConfig, "Currencies", state.Currencies);
        ini.writeBool(kConfig, "HighNews", state.HighNews);
        ini.writeBool(kConfig, "MediumNews", state.MediumNews);
        ini.writeBool(kConfig, "LowNews", state.LowNews);
        ini.writeBool(kConfig, "Holidays", state.Holidays);
        ini.writeBool(kConfig, "MinimizeToTray", state.MinimizeToTray);
        ini.writeBool(kConfig, "OnTop", state.OnTop);
        ini.writeInteger(kConfig, "UpdateInterval", state.UpdateInterval);
        writeDateTime(ini, kConfig, "LastUpdate", state.LastUpdate, formats);
        // A user who never turned alerts on gets the file exactly as without them.
        if (state.AlertImpacts != 0 || ini.valueExists(kConfig, "AlertImpacts") ||
            ini.valueExists(kConfig, "AlertMinutes")) {
            ini.writeInteger(kConfig, "AlertImpacts", state.AlertImpacts);
            ini.writeInteger(kConfig, "AlertMinutes", state.AlertMinutes);
        }
    } catch (const std::bad_alloc&) {
        // Only memory can run out while the store is filled; what it holds still goes out.
    } catch (const std::length_error&) {
    }

    // The sections written anew go straight into the file's text, after the store's own.
    try {
        ini.updateFile([&](SectionWriter& out) {
            writeNotes(out, state.notesList, formats);
            if (news)
                writeNews(out, state.newsList);
        });
    } catch (const IniFileError& e) {
        return e.what();
    }
    return std::nullopt;
}

} // namespace pellory
