#include "persistence/settings_file.h"

#include "model/notes.h"
#include "model/text.h"
#include "persistence/atomic_file.h"
#include "persistence/date_patterns.h"
#include "persistence/ini_dates.h"
#include "persistence/ini_store.h"
#include "persistence/settings_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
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

// One copy of a numbered section ("Notes", "News", "Details"): for every i that has a key n<i> or
// n<i>d, the value of each (the last line of that name), in the order of i. The count the
// section states plays no part: a count smaller than the entries must not lose any.
struct NumberedItem {
    std::int64_t index = 0;
    std::optional<std::string_view> value; // n<i>
    std::optional<std::string_view> day;   // n<i>d
};

struct NumberedCopy {
    std::vector<NumberedItem> items;
    // Entries that are neither the count nor numbered, and so are not read.
    std::size_t strays = 0;
};

// Every copy of the section in file order, or only the last (the one lookups see).
std::vector<NumberedCopy> numberedCopies(const IniStore& ini, std::string_view section,
                                         bool withDays) {
    struct Hit {
        std::int64_t index;
        bool day;
        std::string_view value;
    };
    std::vector<std::vector<Hit>> hits;
    std::vector<NumberedCopy> copies;
    ini.forEachEntryOfEveryCopy(
        section, [&](std::size_t copy, std::string_view name, std::string_view value) {
            if (copy >= copies.size()) {
                copies.resize(copy + 1);
                hits.resize(copy + 1);
                // A file has one copy as a rule; the last copy's length bounds it.
                hits[copy].reserve(ini.lineCount(section));
            }
            if (equalsIgnoreAsciiCase(name, section))
                return;
            const auto stray = [&] { ++copies[copy].strays; };
            if (name.size() < 2 || (name[0] != 'n' && name[0] != 'N'))
                return stray();
            name.remove_prefix(1);
            const bool day = withDays && (name.back() == 'd' || name.back() == 'D');
            if (day)
                name.remove_suffix(1);
            // Lookups spell the number 1, 2, ... without sign or leading zeros, so "n01" and "n-1"
            // are never found.
            std::int64_t i = 0;
            const auto r = std::from_chars(name.data(), name.data() + name.size(), i);
            if (name.empty() || name[0] < '1' || name[0] > '9' || name.size() > 18 ||
                r.ec != std::errc() || r.ptr != name.data() + name.size())
                return stray();
            hits[copy].push_back({i, day, value});
        });
    for (std::size_t c = 0; c < copies.size(); ++c) {
        // Files the program wrote are in order already; a stable sort keeps the file order of
        // repeated names, so the last line of a name still wins.
        const auto byIndex = [](const Hit& a, const Hit& b) { return a.index < b.index; };
        if (!std::is_sorted(hits[c].begin(), hits[c].end(), byIndex))
            std::stable_sort(hits[c].begin(), hits[c].end(), byIndex);
        auto& items = copies[c].items;
        items.reserve(hits[c].size());
        for (const Hit& h : hits[c]) {
            if (items.empty() || items.back().index != h.index)
                items.push_back({h.index, {}, {}});
            (h.day ? items.back().day : items.back().value) = h.value;
        }
    }
    return copies;
}

// Notes and titles are UTF-8; a file written on the original platform holds Windows-1252.
std::string utf8Text(std::string bytes) {
    return isAscii(bytes) ? bytes : toUtf8Lenient(bytes);
}

// The fields of a line split at "|"; nullopt unless there are exactly N.
template <std::size_t N>
std::optional<std::array<std::string_view, N>> splitFields(std::string_view line) {
    std::array<std::string_view, N> f;
    for (std::size_t k = 0; k + 1 < N; ++k) {
        const auto bar = line.find('|');
        if (bar == std::string_view::npos)
            return std::nullopt;
        f[k] = line.substr(0, bar);
        line.remove_prefix(bar + 1);
    }
    if (line.find('|') != std::string_view::npos)
        return std::nullopt;
    f[N - 1] = line;
    return f;
}

// The event of a "News" line's first four fields; nullopt when its time or impact is no integer,
// or its time is one no calendar day can hold.
std::optional<TNews> eventOf(std::string_view title, std::string_view country,
                             std::string_view secondsText, std::string_view impactText) {
    const auto seconds = parseIniInteger64(secondsText);
    const auto impact = parseIniInteger(impactText);
    if (!seconds || !impact || *seconds < kFirstSecond || *seconds > kLastSecond)
        return std::nullopt;
    return TNews{utf8Text(std::string(title)), utf8Text(std::string(country)),
                 fromUnixSeconds(*seconds),
                 static_cast<std::uint8_t>(static_cast<std::uint32_t>(*impact) & 0xFF)};
}

// Every copy of "Notes", each with its own numbering, merged by day: a later note for a day
// replaces the earlier one where it stands, as savenote does. Returns the lines not read.
std::size_t readNotes(const IniStore& ini, NotesList& notes, const LocaleFormats& formats) {
    std::size_t unread = 0;
    std::unordered_map<TDateTime, std::size_t> byDay;
    byDay.reserve(notes.size() + ini.lineCount(kNotes) / 2);
    for (std::size_t k = 0; k < notes.size(); ++k)
        byDay.emplace(datePart(notes[k].date), k);
    for (const NumberedCopy& copy : numberedCopies(ini, kNotes, true)) {
        unread += copy.strays;
        notes.reserve(notes.size() + copy.items.size());
        for (const NumberedItem& item : copy.items) {
            // An empty note is no note; a day without its text holds nothing to lose.
            if (!item.value || item.value->empty())
                continue;
            const TDateTime day =
                item.day && !item.day->empty() ? formats.parseDate(*item.day).value_or(0) : 0;
            std::string text = utf8Text(decodeHexBytes(*item.value));
            if (day == 0 || text.empty()) {
                // Its text, or its day and text.
                unread += item.day && !item.day->empty() ? 2 : 1;
                continue;
            }
            const auto [it, added] = byDay.emplace(day, notes.size());
            if (added)
                notes.push_back(TNote{day, std::move(text)});
            else
                notes[it->second] = TNote{day, std::move(text)};
        }
    }
    return unread;
}

// Lines of every copy but the last, which alone is read.
std::size_t linesOfEarlierCopies(const std::vector<NumberedCopy>& copies) {
    std::size_t lines = 0;
    for (std::size_t c = 0; c + 1 < copies.size(); ++c) {
        lines += copies[c].strays;
        for (const NumberedItem& item : copies[c].items)
            lines += item.value && !item.value->empty() ? 1 : 0;
    }
    return lines;
}

// A line that is not an event is skipped alone; the lines after it still load. Returns the
// lines not read.
std::size_t readNews(const IniStore& ini, NewsList& news) {
    auto copies = numberedCopies(ini, kNews, false);
    if (copies.empty())
        return 0;
    const NumberedCopy& last = copies.back();
    std::size_t unread = last.strays + linesOfEarlierCopies(copies);
    news.reserve(news.size() + last.items.size());
    for (const NumberedItem& item : last.items) {
        if (!item.value || item.value->empty())
            continue;
        const auto f = splitFields<4>(*item.value);
        auto event = f ? eventOf((*f)[0], (*f)[1], (*f)[2], (*f)[3]) : std::nullopt;
        if (!event) {
            ++unread;
            continue;
        }
        news.append(std::move(*event));
    }
    return unread;
}

// "Details" lines, title|currency|seconds|impact|forecast|previous, matched to the cached events
// by the first four fields. A line that matches no event is left out by design (the event is
// gone); a line of another shape is not read.
std::size_t readDetails(const IniStore& ini, NewsList& news) {
    auto copies = numberedCopies(ini, kDetails, false);
    if (copies.empty())
        return 0;
    const NumberedCopy& last = copies.back();
    std::size_t unread = last.strays + linesOfEarlierCopies(copies);
    DetailsByEvent byEvent;
    for (const NumberedItem& item : last.items) {
        if (!item.value || item.value->empty())
            continue;
        const auto f = splitFields<6>(*item.value);
        auto event = f ? eventOf((*f)[0], (*f)[1], (*f)[2], (*f)[3]) : std::nullopt;
        if (!event) {
            ++unread;
            continue;
        }
        byEvent.insert_or_assign(std::move(*event), TNewsDetails{utf8Text(std::string((*f)[4])),
                                                                 utf8Text(std::string((*f)[5]))});
    }
    news.applyDetails(byEvent);
    return unread;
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

    state.unreadNoteLines = state.unreadEventLines = 0;
    state.unsavedOriginal.reset();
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
        // The file's dates in the formats they were written in, whatever the locale is now.
        const LocaleFormats fileFormats =
            fileDateFormats(ini.find(kConfig, kDatePatternsKey),
                            ini.find(kConfig, "LastUpdate").value_or(""), formats);
        state.LastUpdate = readDateTime(ini, kConfig, "LastUpdate", 0, fileFormats);
        state.OnTop = ini.readBool(kConfig, "OnTop", false);
        state.FeedURL = ini.readString(kConfig, "FeedURL", "");
        state.AlertImpacts = ini.readInteger(kConfig, "AlertImpacts", 0);
        state.AlertMinutes = ini.readInteger(kConfig, "AlertMinutes", 5);
        state.unreadNoteLines = readNotes(ini, state.notesList, fileFormats);
        state.unreadEventLines = readNews(ini, state.newsList);
        state.unreadEventLines += readDetails(ini, state.newsList);
    } catch (const std::bad_alloc&) {
        // The readers skip what they cannot read; only memory can run out (a string or list
        // that cannot grow), and what was read before it stays.
    } catch (const std::length_error&) {
    }
    // What a save would drop survives in a copy of the file as it was read, written before
    // that save.
    if (state.unreadNoteLines + state.unreadEventLines > 0)
        state.unsavedOriginal = std::make_shared<const std::string>(ini.sourceText());

    state.newsList.sortAll();
    // No cached events: a fetch is due at once.
    if (state.LastUpdate != 0 && state.newsList.empty())
        state.LastUpdate = 0;
    return std::nullopt;
}

std::string backupFileOf(const std::string& iniFileName) {
    return resolveSymlinks(iniFileName) + ".bak";
}

std::string unreadLinesText(const AppState& state) {
    const std::size_t lines = state.unreadNoteLines + state.unreadEventLines;
    if (lines == 0)
        return {};
    return std::to_string(lines) + (lines == 1 ? " line of " : " lines of ") + state.IniFileName +
           " could not be read; " +
           (state.backupWritten ? "the file as it was read is kept in "
                                : "before a save drops them, the file is copied to ") +
           backupFileOf(state.IniFileName) + ".";
}

std::optional<std::string> saveconfig(AppState& state, const LocaleFormats& formats) {
    if (state.settingsUnreadable)
        return "The settings file \"" + state.IniFileName +
               "\" could not be read at start, so it was left untouched; the changes of this "
               "session are not saved.";

    // Without events the "News" and "Details" read stay exactly as they were; "Notes" is always
    // written anew, and an earlier copy the load never saw must not come back next time.
    const bool news = !state.newsList.empty();
    // Lines the load could not read leave the file with this save: the file as it was read goes
    // beside it first, and without that copy nothing is written.
    if (state.unsavedOriginal &&
        (state.unreadNoteLines > 0 || (news && state.unreadEventLines > 0))) {
        const std::string backup = backupFileOf(state.IniFileName);
        if (const std::error_code ec = replaceFileAtomically(backup, *state.unsavedOriginal, 0600))
            return "Cannot create file \"" + backup + "\". " + ec.message();
        state.unsavedOriginal.reset();
        state.backupWritten = true;
    }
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
        const std::string lastUpdate = formats.formatDateTime(state.LastUpdate);
        ini.writeString(kConfig, "LastUpdate", lastUpdate);
        ini.writeString(kConfig, kDatePatternsKey, datePatternsRecord(formats, lastUpdate));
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
    // Another writer's file in flight looks like a leftover too: only the lock's holder may
    // take it for one.
    if (state.settingsLocked)
        removeLeftoverTempFiles(state.IniFileName);
    return std::nullopt;
}

} // namespace pellory
