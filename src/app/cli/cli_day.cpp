/*
 * Turns ISO date and date-time text into Day and LocalTime values, and runs the day and week
 * listings. Each listing loads the settings file into a fresh AppState and takes the shown events
 * of each calendar date from shownEvents. It then prints them as tab-separated rows, as one JSON
 * array, or as a single status line when nothing is shown.
 */
#include "app/cli/cli_commands.h"

#include "app/cli/cli_events.h"
#include "model/status_text.h"

#include <cstdio>
#include <ostream>

namespace pellory::cli {

namespace {

// Reads exactly `count` decimal digits starting at `pos`, with no sign or space allowed; it fails
// when the text is too short or any byte is not a digit, so "2024-03-07" read at 5 for 2 gives 3.
bool readDigits(const std::string& text, std::size_t pos, std::size_t count, int& value) {
    if (pos + count > text.size())
        return false;
    value = 0;
    for (std::size_t k = pos; k < pos + count; ++k) {
        if (text[k] < '0' || text[k] > '9')
            return false;
        value = value * 10 + (text[k] - '0');
    }
    return true;
}

// The companion sees no try of the window's, only whether the file ever took a fetch.
FetchRecord fetchRecord(const AppState& state) {
    return state.lastUpdate == kTimeZero ? FetchRecord::neverAccepted : FetchRecord::unremarkable;
}

} // namespace

// Only the shape is checked here; whether the three numbers make a real date is left to
// encodeDate.
std::optional<Day> parseIsoDay(const std::string& text) {
    int y = 0, m = 0, d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !readDigits(text, 0, 4, y) ||
        !readDigits(text, 5, 2, m) || !readDigits(text, 8, 2, d))
        return std::nullopt;
    return encodeDate(y, m, d);
}

std::optional<LocalTime> parseIsoDateTime(const std::string& text) {
    int h = 0, mi = 0, s = 0;
    // Length 19 with separators at 10, 13 and 16; the date part goes through parseIsoDay, so
    // "2024-03-07 09:30:00" yields that day plus 09:30:00.
    if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto day = parseIsoDay(text.substr(0, 10));
    if (!day || !readDigits(text, 11, 2, h) || !readDigits(text, 14, 2, mi) ||
        !readDigits(text, 17, 2, s))
        return std::nullopt;
    // Fields that encodeTime cannot take end the parse with nullopt.
    const auto time = encodeTime(h, mi, s, 0);
    if (!time)
        return std::nullopt;
    return LocalTime{*day} + *time;
}

int runDay(const DayOptions& options, const Clock& clock, const LocaleFormats& formats,
           std::ostream& out, std::ostream& err) {
    AppState state;
    if (!loadSettings(options.iniFile, formats, state, err))
        return 1;

    // The clock is read once, so the default day and the next-event mark both rest on the same
    // moment.
    const LocalTime now = clock.now();
    const Day calendarDate = options.day.value_or(dayOf(now));
    const auto events = shownEvents(state, calendarDate, now);
    // JSON output prints the array even when it is empty and always exits 0.
    if (options.json) {
        printJson(out, events);
        return 0;
    }
    if (events.empty()) {
        out << dayStatusText(state, now, calendarDate, fetchRecord(state)) << '\n';
        return 0;
    }
    for (const ShownEvent& event : events)
        printRow(out, event);
    return 0;
}

int runWeek(const DayOptions& options, const Clock& clock, const LocaleFormats& formats,
            std::ostream& out, std::ostream& err) {
    AppState state;
    if (!loadSettings(options.iniFile, formats, state, err))
        return 1;

    static constexpr const char* kDayNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                "Friday", "Saturday", "Sunday"};
    const LocalTime now = clock.now();
    // Whatever day is asked for, the listing covers the Monday-to-Sunday week that contains it.
    const Day monday = isoWeekMonday(options.day.value_or(dayOf(now)));
    std::vector<ShownEvent> week;
    bool any = false;
    for (int k = 0; k < 7; ++k) {
        const Day day = monday + std::chrono::days{k};
        const auto events = shownEvents(state, day, now);
        // In JSON mode the events of all seven days go, in day order, into one array, and no
        // headings are written.
        if (options.json) {
            week.insert(week.end(), events.begin(), events.end());
            continue;
        }
        if (events.empty())
            continue;
        const DateTimeParts p = decodeDateTime(LocalTime{day});
        char heading[40];
        // For example "Wednesday 2024-03-06"; the 40-byte buffer holds the longest day name with
        // the date.
        std::snprintf(heading, sizeof heading, "%s %04d-%02d-%02d", kDayNames[k], p.year, p.month,
                      p.day);
        out << heading << '\n';
        for (const ShownEvent& event : events)
            printRow(out, event);
        any = true;
    }
    if (options.json)
        printJson(out, week);
    else if (!any)
        out << dayStatusText(state, now, monday, fetchRecord(state)) << '\n';
    return 0;
}

} // namespace pellory::cli
