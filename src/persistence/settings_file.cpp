#include "persistence/settings_file.h"

#include "model/notes.h"
#include "model/text.h"
#include "persistence/atomic_file.h"
#include "persistence/date_patterns.h"
#include "persistence/feed_url_edit.h"
#include "persistence/file_copies.h"
#include "persistence/ini_store.h"
#include "persistence/settings_check.h"
#include "persistence/settings_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace pellory {

namespace {

constexpr std::string_view kNotes = "Notes";
constexpr std::string_view kNews = "News";
constexpr std::string_view kDetails = "Details";

std::string numberedKey(std::size_t i, bool dayKey = false) {
    return 'n' + std::to_string(i) + (dayKey ? "d" : "");
}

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

// Every copy of the section in file order.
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
                // A file has one copy as a rule, the last, as long as this one.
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
        // Files the program wrote are in order already. A stable sort keeps the file order of
        // repeated names, so the last line of a name wins.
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

// Notes and titles are written as UTF-8; a file that is not valid UTF-8 is read as Windows-1252,
// which older files hold.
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

// The event of a line's first four fields; nullopt when its time or impact is no integer, or its
// time is one no calendar day can hold.
template <std::size_t N>
std::optional<NewsEvent> eventOf(const std::array<std::string_view, N>& f) {
    const auto seconds = parseIniInteger64(f[2]);
    const auto impact = parseIniInteger(f[3]);
    if (!seconds || !impact || !isCalendarSecond(*seconds))
        return std::nullopt;
    return NewsEvent{utf8Text(std::string(f[0])), utf8Text(std::string(f[1])),
                     fromUnixSeconds(*seconds),
                     static_cast<std::uint8_t>(static_cast<std::uint32_t>(*impact) & 0xFF)};
}

// Every copy of "Notes", each with its own numbering, merged by day: a later note for a day
// replaces the earlier one where it stands, as storeNote does. Returns the lines not read.
struct NotesRead {
    std::size_t unread = 0;
    std::size_t replaced = 0;
};
NotesRead readNotes(const IniStore& ini, NotesList& notes, const LocaleFormats& formats) {
    std::size_t unread = 0;
    std::size_t replaced = 0;
    std::unordered_map<std::int64_t, std::size_t> byDay; // by days since 1970
    for (std::size_t k = 0; k < notes.size(); ++k)
        byDay.emplace(notes[k].date.time_since_epoch().count(), k);
    for (const NumberedCopy& copy : numberedCopies(ini, kNotes, true)) {
        unread += copy.strays;
        notes.reserve(notes.size() + copy.items.size());
        for (const NumberedItem& item : copy.items) {
            // An empty note is no note; a day without its text holds nothing to lose.
            if (!item.value || item.value->empty())
                continue;
            const bool hasDay = item.day && !item.day->empty();
            const Day day = hasDay ? formats.parseDate(*item.day).value_or(kDayZero) : kDayZero;
            bool whole = true;
            std::string text = utf8Text(decodeHexBytes(*item.value, &whole));
            if (day == kDayZero || text.empty()) {
                unread += hasDay ? 2 : 1; // its text, or its day and text
                continue;
            }
            // A text cut at a digit that is none (or at an odd last digit) is kept as far as it
            // goes, and counted, so that the copy of the file keeps the rest.
            if (!whole)
                ++unread;
            const auto [it, added] = byDay.emplace(day.time_since_epoch().count(), notes.size());
            if (added) {
                notes.push_back(Note{day, std::move(text)});
            } else {
                // The later text in the first one's place; the earlier text is gone.
                notes[it->second] = Note{day, std::move(text)};
                ++replaced;
            }
        }
    }
    return {unread, replaced};
}

// The last copy of "News" or "Details", which alone is read, each line that holds an event given
// to `take`; a line that is not one is skipped alone. Returns the lines not read, those of
// earlier copies included.
template <std::size_t N, typename Take>
std::size_t readEvents(const IniStore& ini, std::string_view section, Take take) {
    const auto copies = numberedCopies(ini, section, false);
    std::size_t unread = 0;
    for (const NumberedCopy& copy : copies) {
        unread += copy.strays;
        for (const NumberedItem& item : copy.items) {
            if (!item.value || item.value->empty())
                continue;
            const auto fields =
                &copy == &copies.back() ? splitFields<N>(*item.value) : std::nullopt;
            auto event = fields ? eventOf(*fields) : std::nullopt;
            if (!event)
                ++unread;
            else
                take(std::move(*event), *fields);
        }
    }
    return unread;
}

// A field of a line split at "|", where a "|" is written as a blank.
void appendField(std::string& line, std::string_view field) {
    const std::size_t at = line.size();
    line += field;
    std::replace(line.begin() + static_cast<std::ptrdiff_t>(at), line.end(), '|', ' ');
}

// A numbered section written anew: its count under its own name, then one entry per item.
void numberedSection(IniStore& ini, std::string_view name, std::size_t count) {
    ini.appendEntry(name, name, std::to_string(static_cast<std::int32_t>(count)));
}

void writeNotes(IniStore& ini, const NotesList& notes, const LocaleFormats& formats) {
    if (notes.empty())
        return;
    numberedSection(ini, kNotes, notes.size());
    for (std::size_t i = 1; i <= notes.size(); ++i) {
        ini.appendEntry(kNotes, numberedKey(i, true), formats.formatDate(notes[i - 1].date));
        ini.appendEntry(kNotes, numberedKey(i), encodeHexBytes(notes[i - 1].text));
    }
}

// "Details" only when some event has details, so that a file without them stays as it was.
void writeNews(IniStore& ini, const NewsList& news) {
    numberedSection(ini, kNews, news.size());
    for (std::size_t i = 1; i <= news.size(); ++i)
        ini.appendEntry(kNews, numberedKey(i), newsLine(news[i - 1]));
    const auto withDetails = static_cast<std::size_t>(std::count_if(
        news.begin(), news.end(), [](const NewsEvent& n) { return !n.details.empty(); }));
    if (withDetails == 0)
        return;
    numberedSection(ini, kDetails, withDetails);
    std::size_t i = 0;
    for (const NewsEvent& n : news)
        if (!n.details.empty())
            ini.appendEntry(kDetails, numberedKey(++i), detailsLine(n));
}

} // namespace

std::string newsLine(const NewsEvent& n) {
    std::string line;
    line.reserve(n.title.size() + n.country.size() + 32);
    appendField(line, n.title);
    line += '|';
    appendField(line, n.country);
    line.append("|").append(std::to_string(toUnixSeconds(n.datetime)));
    line.append("|").append(std::to_string(unsigned{n.impact}));
    return line;
}

std::string detailsLine(const NewsEvent& n) {
    std::string line = newsLine(n);
    line += '|';
    appendField(line, n.details.forecast);
    line += '|';
    appendField(line, n.details.previous);
    return line;
}

void applyPathRule(AppState& state, const std::string& currentDir) {
    state.appDir = currentDir;
    if (state.appDir.empty() || state.appDir.back() != '/')
        state.appDir += '/';
    state.settingsPath = state.appDir + kIniName;
}

std::optional<std::string> loadSettings(AppState& state, const LocaleFormats& formats,
                                        FormCheck formCheck) {
    if (auto refused = settingsFileRefusal(state.settingsPath, false)) {
        state.settingsUnreadable = true;
        return refused;
    }
    IniStore ini;
    try {
        ini = IniStore(state.settingsPath);
    } catch (const IniFileError& e) {
        state.settingsUnreadable = true;
        return e.what();
    }

    state.unreadNoteLines = state.unreadEventLines = state.replacedNotes = 0;
    // One guarded block: a failure keeps what was read before it and skips the rest.
    try {
        // The file's dates in the formats they were written in, whatever the locale is now.
        const LocaleFormats fileFormats =
            fileDateFormats(ini.find(kConfigSection, kDatePatternsKey),
                            ini.find(kConfigSection, kLastUpdateKey).value_or(""), formats);
        readConfig(ini, state, fileFormats);
        const NotesRead notes = readNotes(ini, state.notesList, fileFormats);
        state.unreadNoteLines = notes.unread;
        state.replacedNotes = notes.replaced;
        state.newsList.reserve(ini.lineCount(kNews));
        state.unreadEventLines = readEvents<4>(ini, kNews, [&](NewsEvent event, const auto&) {
            state.newsList.append(std::move(event));
        });
        DetailsByEvent details;
        state.unreadEventLines += readEvents<6>(ini, kDetails, [&](NewsEvent event, const auto& f) {
            details.insert_or_assign(std::move(event), EventDetails{utf8Text(std::string(f[4])),
                                                                    utf8Text(std::string(f[5]))});
        });
        // A line that matches no event is left out by design: the event is gone.
        state.newsList.applyDetails(details);
    } catch (const std::bad_alloc&) {
        // The readers skip what they cannot read; only memory can run out (a string or list
        // that cannot grow), and what was read before it stays.
    } catch (const std::length_error&) {
    }
    state.newsList.sortAll();
    // No cached events: a fetch is due at once.
    if (state.lastUpdate != kTimeZero && state.newsList.empty())
        state.lastUpdate = kTimeZero;

    // Whatever a save would not give back byte for byte (lines not read, a note cut or
    // replaced, comments, stray lines, a file that is no settings file at all) is kept in a
    // copy of the file as read, made before the first save replaces it.
    state.fileText = std::make_shared<const std::string>(ini.sourceText());
    state.fileFormOpen = true;
    // Every save rewrites the notes: note lines that were not read, and notes that a later one
    // replaced, are not given back.
    if (state.unreadNoteLines + state.replacedNotes > 0) {
        state.fileTextKept = false;
        state.fileFormOpen = false;
    }
    if (formCheck == FormCheck::atLoad)
        checkFileForm(state, formats);
    return std::nullopt;
}

void checkFileForm(AppState& state, const LocaleFormats& formats) {
    if (!state.fileFormOpen)
        return;
    state.fileFormOpen = false;
    try {
        state.fileTextKept = !state.fileText || state.fileText->empty() ||
                             settingsText(state, formats, *state.fileText) == *state.fileText;
    } catch (const std::exception&) {
        state.fileTextKept = false;
    }
}

std::string backupFileOf(const std::string& settingsPath) {
    return copyPathOf(settingsPath, 1);
}

std::string settingsText(const AppState& state, const LocaleFormats& formats,
                         std::string_view base) {
    // An address chosen in the window goes by the companion's rule, so that the line reads the
    // same whoever wrote it.
    IniStore ini = state.feedUrlChosen
                       ? IniStore::fromText(withFeedUrl(base, state.feedUrl), state.settingsPath)
                       : IniStore::fromText(base, state.settingsPath);
    // Without events the "News" and "Details" read stay exactly as they were.
    const bool news = !state.newsList.empty();
    // Every copy goes: an earlier one, which the load never saw, must not come back next time.
    for (const std::string_view section : {kNotes, kNews, kDetails})
        while ((section == kNotes || news) && ini.sectionExists(section))
            ini.eraseSection(section);
    // One guarded block: a failure keeps the writes made before it.
    try {
        writeConfig(ini, state, formats);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    writeNotes(ini, state.notesList, formats);
    if (news)
        writeNews(ini, state.newsList);
    return ini.text();
}

std::string unreadLinesText(const AppState& state) {
    std::string text;
    const auto add = [&text](const std::string& line) {
        text += (text.empty() ? "" : "\n") + line;
    };
    const std::size_t lines = state.unreadNoteLines + state.unreadEventLines;
    const std::string& file = state.settingsPath;
    if (lines > 0 || state.replacedNotes > 0) {
        std::string what;
        if (lines > 0)
            what = std::to_string(lines) + (lines == 1 ? " line of " : " lines of ") + file +
                   " could not be read";
        if (state.replacedNotes > 0)
            what += (what.empty() ? std::string() : "; ") + std::to_string(state.replacedNotes) +
                    (state.replacedNotes == 1 ? " note was" : " notes were") +
                    " replaced by a later note for the same day" +
                    (lines > 0 ? std::string() : " in " + file);
        if (!state.fileTextKept)
            what += "; before a save drops them, the file is copied to " + nextCopyPath(file);
        else if (state.copiesMade.empty())
            what += "; the file keeps them until a save drops them, and a copy first";
        add(what + ".");
    }
    for (const AppState::KeptCopy& copy : state.copiesMade)
        add(copy.path + " holds " + copy.holds + ".");
    if (state.outsideChanges > 0)
        add(file + " was changed outside Pellory while it ran; this window's notes and settings "
                   "replaced that version, which is kept in a copy.");
    const std::size_t copies = existingCopies(file).size();
    if (copies > 3)
        add(std::to_string(copies) + " copies of " + file + " are kept beside it (" +
            backupFileOf(file) + " to " + existingCopies(file).back().path +
            "), each with bytes found in no other; remove those you do not need.");
    return text;
}

std::optional<std::string> saveSettings(AppState& state, const LocaleFormats& formats) {
    if (state.settingsUnreadable)
        return "The settings file \"" + state.settingsPath +
               "\" could not be read at start, so it was left untouched; the changes of this "
               "session are not saved.";

    // The file as it is now, read under the checks of the start: a file that fails them (it
    // became a FIFO, grew beyond 256 MiB, cannot be read) is not replaced.
    SettingsFileBytes now;
    if (auto refused = readSettingsFile(state.settingsPath, now))
        return refused;
    const std::string& onDisk = now.bytes ? *now.bytes : std::string();
    checkFileForm(state, formats);
    if (!onDisk.empty()) {
        const bool changedOutside = !state.fileText || onDisk != *state.fileText;
        if (changedOutside) {
            // Edited by hand (or by another program) since this process read or wrote it.
            if (state.fileText)
                ++state.outsideChanges;
            state.fileText = std::make_shared<const std::string>(onDisk);
            state.fileTextKept = false;
        }
        if (!state.fileTextKept) {
            std::error_code ec;
            const auto copy = keepCopy(state.settingsPath, onDisk, now.changed, ec);
            if (!copy)
                return "Cannot create file \"" + absolutePath(copyPathOf(state.settingsPath, 1)) +
                       "\" or a free name after it, to keep the file as it is before it is "
                       "replaced. " +
                       ec.message();
            state.fileTextKept = true;
            const bool known =
                std::any_of(state.copiesMade.begin(), state.copiesMade.end(),
                            [&](const AppState::KeptCopy& c) { return c.path == *copy; });
            if (!known)
                state.copiesMade.push_back(
                    {*copy, changedOutside && state.outsideChanges > 0
                                ? "the version of " + state.settingsPath +
                                      " that was changed outside Pellory while it ran"
                                : "the file as it was read at start, before a save dropped what "
                                  "Pellory could not read or does not keep (comments, stray "
                                  "lines, other spellings)"});
        }
    }

    std::string text;
    try {
        text = settingsText(state, formats, onDisk);
    } catch (const std::exception&) {
        // Only memory can run out while the text is made; the file stays as it was.
        return "Cannot create file \"" + absolutePath(state.settingsPath) + "\". " +
               std::make_error_code(std::errc::not_enough_memory).message();
    }
    if (const std::error_code ec = replaceFileAtomically(state.settingsPath, text))
        return "Cannot create file \"" + absolutePath(state.settingsPath) + "\". " + ec.message();
    state.fileText = std::make_shared<const std::string>(std::move(text));
    state.fileTextKept = true;
    // Another writer's file in flight looks like a leftover too: only the lock's holder may
    // take it for one.
    if (state.settingsLocked)
        removeLeftoverTempFiles(state.settingsPath);
    return std::nullopt;
}

} // namespace pellory
