/*
 * Parses the ISO dates and date-times given on the command line and prints one day's events as
 * tab-separated rows, with an asterisk on the next event. parseIsoDateTime checks the full shape
 * first and then reuses parseIsoDay on the first ten characters. runDay loads the settings file,
 * sets the next-event row for the chosen day and then lists the rows DayFilter shows, or prints
 * the day's status text when there are none.
 */
#include "app/cli_commands.h"

#include "model/app_state.h"
#include "model/day_filter.h"
#include "model/local_time.h"
#include "model/status_text.h"
#include "persistence/settings_file.h"

#include <cstdio>
#include <filesystem>
#include <ostream>

namespace pellory::cli {

namespace {

// Reads exactly count decimal digits starting at pos. Returns false when the text is too short or
// a character is not a digit, in which case value may hold a partial number. For "x12" with pos 1
// and count 2, value goes from 1 to 12.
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

} // namespace

std::optional<TDateTime> parseIsoDay(const std::string& text) {
    int y = 0, m = 0, d = 0;
    // Only the shape is checked here; whether the month and day exist is left to encodeDate.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !readDigits(text, 0, 4, y) ||
        !readDigits(text, 5, 2, m) || !readDigits(text, 8, 2, d))
        return std::nullopt;
    return encodeDate(y, m, d);
}

std::optional<TDateTime> parseIsoDateTime(const std::string& text) {
    int h = 0, mi = 0, s = 0;
    if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    // The date part is checked by the same rules as a bare day.
    const auto day = parseIsoDay(text.substr(0, 10));
    if (!day || !readDigits(text, 11, 2, h) || !readDigits(text, 14, 2, mi) ||
        !readDigits(text, 17, 2, s))
        return std::nullopt;
    // Any time that encodeTime cannot encode is rejected here.
    const auto time = encodeTime(h, mi, s, 0);
    if (!time)
        return std::nullopt;
    return combineDateTime(*day, *time);
}

// Returns the loader's error text, or nullopt once the file is loaded. With no file named,
// applyPathRule picks the path from the current directory; the error_code form of current_path
// yields an empty path instead of throwing.
std::optional<std::string> loadSettingsFile(const std::string& iniFile, AppState& state,
                                            const LocaleFormats& formats) {
    if (iniFile.empty()) {
        std::error_code ec;
        applyPathRule(state, std::filesystem::current_path(ec).string());
    } else {
        state.IniFileName = iniFile;
    }
    return loadconfig(state, formats);
}

int runDay(const DayOptions& options, const Clock& clock, const LocaleFormats& formats,
           std::ostream& out, std::ostream& err) {
    AppState state;
    if (const auto error = loadSettingsFile(options.iniFile, state, formats)) {
        err << *error << '\n';
        return 1;
    }

    const TDateTime now = clock.now();
    // With no day given, the day of now is used.
    const TDateTime calendarDate = datePart(options.day.value_or(now));
    // Sets state.NextRow, which the loop below compares against, so it must run before the rows
    // are listed.
    nextEventRule(state, calendarDate, now);

    const auto rows = DayFilter(state, calendarDate).shownIndices();
    if (rows.empty()) {
        out << dayStatusText(now, calendarDate) << '\n';
        return 0;
    }
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const TNews& n = state.newsList[rows[row]];
        const DateTimeParts local = decodeDateTime(eventLocalTime(n, state));
        char time[8];
        std::snprintf(time, sizeof time, "%02d:%02d", local.hour, local.minute);
        // NextRow counts positions among the shown rows, not indices into newsList.
        out << (static_cast<std::int32_t>(row) == state.NextRow ? '*' : '-') << '\t' << time << '\t'
            << n.country << '\t' << impactWord(n.impact) << '\t' << n.title << '\n';
    }
    return 0;
}

} // namespace pellory::cli
