#include "persistence/settings_file.h"

#include "model/notes.h"
#include "model/text.h"
#include "persistence/ini_store.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <unordered_map>
#include <vector>

namespace pellory {

namespace {

constexpr const char* kConfig = "Config";
constexpr const char* kNotes = "Notes";
constexpr const char* kNews = "News";

// Event times the calendar can show at all: 0001-01-01 to 9999-12-31 23:59:59.
constexpr std::int64_t kFirstSecond = -62135596800;
constexpr std::int64_t kLastSecond = 253402300799;

// A small key buffer, so the numbered lookups of a large file allocate nothing.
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

// The numbers i (1..count) for which the section holds a key n<i> or n<i>d, ascending. Every
// other number in 1..count finds no key and would be skipped, so visiting only these gives the
// result of the loop over 1..count, whatever the count says.
std::vector<std::int64_t> presentIndices(const IniStore& store, std::string_view section,
                                         std::int32_t count, bool withDayKeys) {
    std::vector<std::int64_t> found;
    if (count <= 0)
        return found;
    for (std::string_view name : store.keys(section)) {
        if (name.size() < 2 || (name[0] != 'n' && name[0] != 'N'))
            continue;
        name.remove_prefix(1);
        if (withDayKeys && (name.back() == 'd' || name.back() == 'D'))
            name.remove_suffix(1);
        // Lookups spell the number without leading zeros, so "n01" is never found.
        if (name.empty() || name[0] == '0' || name.size() > 10)
            continue;
        std::int64_t i = 0;
        const auto r = std::from_chars(name.data(), name.data() + name.size(), i);
        if (r.ec != std::errc() || r.ptr != name.data() + name.size() || i > count)
            continue;
        found.push_back(i);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void readNotes(const IniStore& ini, NotesList& notes, const LocaleFormats& formats) {
    const std::int32_t count = ini.readInteger(kNotes, kNotes, 0);
    const auto indices = presentIndices(ini, kNotes, count, true);
    if (indices.empty())
        return;

    // savenote's rule (the first entry of the same day is replaced in place, else the note is
    // appended) without its scan of the whole list for every note read.
    std::unordered_map<TDateTime, std::size_t> byDay;
    for (std::size_t k = 0; k < notes.size(); ++k)
        byDay.emplace(datePart(notes[k].date), k);

    NumberedKey key;
    for (const std::int64_t i : indices) {
        const TDateTime day = ini.readDate(kNotes, key(i, true), 0, formats);
        if (day == 0)
            continue;
        const auto bytes = ini.find(kNotes, key(i));
        if (!bytes)
            continue;
        std::string text = toUtf8Lenient(decodeHexBytes(*bytes));
        if (text.empty())
            continue;
        const auto [it, added] = byDay.emplace(day, notes.size());
        if (added)
            notes.push_back(TNote{day, std::move(text)});
        else
            notes[it->second] = TNote{day, std::move(text)};
    }
}

// Returns false when a line's time or impact is not an integer: the load ends there.
bool readNews(const IniStore& ini, NewsList& news) {
    const std::int32_t count = ini.readInteger(kNews, kNews, 0);
    NumberedKey key;
    for (const std::int64_t i : presentIndices(ini, kNews, count, false)) {
        const auto line = ini.find(kNews, key(i));
        if (!line || line->empty())
            continue;
        const TStringArray pieces = splitstr("|", *line);
        if (pieces.size() != 4)
            continue;
        const auto seconds = parseIniInteger64(pieces[2]);
        const auto impact = parseIniInteger(pieces[3]);
        if (!seconds || !impact)
            return false;
        // A time no calendar day can hold is no event to show; the rest of the file still is.
        if (*seconds < kFirstSecond || *seconds > kLastSecond)
            continue;
        news.append(TNews{toUtf8Lenient(pieces[0]), toUtf8Lenient(pieces[1]),
                          fromUnixSeconds(*seconds),
                          static_cast<std::uint8_t>(static_cast<std::uint32_t>(*impact) & 0xFF)});
    }
    return true;
}

void eraseAll(IniStore& ini, std::string_view section) {
    while (ini.sectionExists(section))
        ini.eraseSection(section);
}

// A "|" would split the line into other fields.
std::string newsField(const std::string& s) {
    std::string out = s;
    std::replace(out.begin(), out.end(), '|', ' ');
    return out;
}

} // namespace

std::string newsLine(const TNews& n) {
    std::string line = newsField(n.title);
    line += '|';
    line += newsField(n.country);
    line += '|';
    char buf[24];
    line.append(buf, std::to_chars(buf, buf + sizeof buf, toUnixSeconds(n.datetime)).ptr);
    line += '|';
    line.append(buf, std::to_chars(buf, buf + sizeof buf, unsigned{n.impact}).ptr);
    return line;
}

void applyPathRule(AppState& state, const std::string& currentDir) {
    state.AppDir = currentDir;
    if (state.AppDir.empty() || state.AppDir.back() != '/')
        state.AppDir += '/';
    state.IniFileName = state.AppDir + kIniName;
}

std::optional<std::string> loadconfig(AppState& state, const LocaleFormats& formats) {
    IniStore ini;
    try {
        ini = IniStore(state.IniFileName);
    } catch (const IniFileError& e) {
        state.settingsUnreadable = true;
        return e.what();
    }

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
        state.LastUpdate = ini.readDateTime(kConfig, "LastUpdate", 0, formats);
        state.OnTop = ini.readBool(kConfig, "OnTop", false);
        state.FeedURL = ini.readString(kConfig, "FeedURL", "");
        readNotes(ini, state.notesList, formats);
        readNews(ini, state.newsList);
    } catch (const std::exception&) {
    }

    state.newsList.sortAll();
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

    IniStore ini;
    try {
        // Reread as it is now, so that keys the program does not write survive.
        ini = IniStore(state.IniFileName);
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
        ini.writeDateTime(kConfig, "LastUpdate", state.LastUpdate, formats);

        NumberedKey key;
        // Every copy: an earlier "Notes" that the load never saw would otherwise become the
        // section read next time, bringing back notes that are gone.
        eraseAll(ini, kNotes);
        if (!state.notesList.empty()) {
            ini.writeInteger(kNotes, kNotes, static_cast<std::int32_t>(state.notesList.size()));
            std::int64_t i = 0;
            for (const TNote& note : state.notesList) {
                ++i;
                ini.writeDate(kNotes, key(i, true), note.date, formats);
                ini.writeBytes(kNotes, key(i), note.text);
            }
        }

        // Without events the section read stays exactly as it was.
        if (!state.newsList.empty()) {
            eraseAll(ini, kNews);
            ini.writeInteger(kNews, kNews, static_cast<std::int32_t>(state.newsList.size()));
            std::int64_t i = 0;
            for (const TNews& n : state.newsList) {
                ++i;
                const std::string line = newsLine(n);
                ini.writeString(kNews, key(i), line);
            }
        }
    } catch (const std::exception&) {
    }

    try {
        ini.updateFile();
    } catch (const IniFileError& e) {
        return e.what();
    }
    return std::nullopt;
}

} // namespace pellory
