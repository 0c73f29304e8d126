/*
 * Loads the settings file, selects the events a calendar date shows, and prints one event as a
 * line of text. loadSettings fills the AppState that shownEvents then reads, and each ShownEvent
 * points into that state's newsList. printRow renders each field through textField, so a terminal
 * never receives control bytes.
 */
#include "app/cli/cli_events.h"

#include "model/day_filter.h"
#include "model/details_text.h"
#include "persistence/settings_check.h"
#include "persistence/settings_file.h"

#include <cstdio>
#include <filesystem>
#include <ostream>

namespace pellory::cli {

bool loadSettings(const std::string& iniFile, const LocaleFormats& formats, AppState& state,
                  std::ostream& err) {
    if (iniFile.empty()) {
        std::error_code ec;
        // If current_path fails, ec is set and the path rule is given an empty directory.
        applyPathRule(state, std::filesystem::current_path(ec).string());
    } else {
        // A file named on the command line must be there: a typo is no empty cache.
        if (const auto refused = settingsFileRefusal(iniFile, true)) {
            err << "pellory-cli: " << textField(*refused) << '\n';
            return false;
        }
        state.settingsPath = iniFile;
    }
    // Either branch leaves only state.settingsPath chosen; this overload does the reading.
    if (const auto error = loadSettings(state, formats)) {
        err << "pellory-cli: " << textField(*error) << '\n';
        return false;
    }
    return true;
}

std::vector<ShownEvent> shownEvents(AppState& state, Day calendarDate, LocalTime now) {
    // nextRow counts among the shown rows rather than newsList indices, so it is compared with the
    // number of rows pushed so far; a negative value marks no row.
    const std::int32_t nextRow = nextEventRule(state, calendarDate, now);
    const DayFilter filter(state, calendarDate);
    std::vector<ShownEvent> events;
    for (const std::size_t index : filter.shownIndices()) {
        const bool next = static_cast<std::int32_t>(events.size()) == nextRow;
        // The pointer stays valid only while `state` lives and its newsList is not changed.
        events.push_back({&state.newsList[index], filter.localTime(index), next});
    }
    return events;
}

std::string textField(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    const auto escape = [&out](unsigned code) {
        out += "\\x";
        out += kHex[code >> 4];
        out += kHex[code & 15];
    };
    // Works byte by byte: only 0xC2 followed by 0x80 to 0x9F counts as a C1 control, so "\xC2\x85"
    // becomes \x85, and all other UTF-8 passes through unchanged.
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            escape(c);
        } else if (c == 0xC2 && k + 1 < text.size() &&
                   static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[k + 1]) <= 0x9F) {
            // U+0080..U+009F in UTF-8: the C1 controls, shown by their code.
            escape(static_cast<unsigned char>(text[++k]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void printRow(std::ostream& out, const ShownEvent& event) {
    const NewsEvent& n = *event.news;
    const DateTimeParts local = decodeDateTime(event.local);
    char time[8];
    // Hours and minutes are zero-padded, for example 09:05.
    std::snprintf(time, sizeof time, "%02d:%02d", local.hour, local.minute);
    out << (event.next ? '*' : '-') << '\t' << time << '\t' << textField(n.country) << '\t'
        << impactWord(n.impact) << '\t' << textField(n.title);
    if (!n.details.empty())
        out << '\t' << textField(detailsText(n.details));
    out << '\n';
}

} // namespace pellory::cli
