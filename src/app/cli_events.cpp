/*
 * Holds helpers shared by the commands: loading the settings file with any error reported to err,
 * listing the events a day shows with the next one marked, and printing one such event as a
 * tab-separated row.
 */
#include "app/cli_events.h"

#include "model/day_filter.h"
#include "model/details_text.h"
#include "persistence/settings_file.h"

#include <cstdio>
#include <filesystem>
#include <ostream>

namespace pellory::cli {

bool loadSettings(const std::string& iniFile, const LocaleFormats& formats, AppState& state,
                  std::ostream& err) {
    if (iniFile.empty()) {
        std::error_code ec;
        applyPathRule(state, std::filesystem::current_path(ec).string());
    } else {
        state.IniFileName = iniFile;
    }
    // On failure, returns false after writing the loader's message as one line.
    if (const auto error = loadconfig(state, formats)) {
        err << *error << '\n';
        return false;
    }
    return true;
}

std::vector<ShownEvent> shownEvents(AppState& state, TDateTime calendarDate, TDateTime now) {
    const std::int32_t nextRow = nextEventRule(state, calendarDate, now);
    const DayFilter filter(state, calendarDate);
    std::vector<ShownEvent> events;
    for (const std::size_t index : filter.shownIndices()) {
        // nextRow counts shown rows, so it is compared with the number of events already collected
        // rather than with the list index.
        const bool next = static_cast<std::int32_t>(events.size()) == nextRow;
        events.push_back({&state.newsList[index], filter.localTime(index), next});
    }
    return events;
}

void printRow(std::ostream& out, const ShownEvent& event) {
    const TNews& n = *event.news;
    const DateTimeParts local = decodeDateTime(event.local);
    char time[8];
    std::snprintf(time, sizeof time, "%02d:%02d", local.hour, local.minute);
    out << (event.next ? '*' : '-') << '\t' << time << '\t' << n.country << '\t'
        << impactWord(n.impact) << '\t' << n.title;
    // The details column is added only when details exist, so a row has five or six fields.
    if (!n.details.empty())
        out << '\t' << detailsText(n.details);
    out << '\n';
}

} // namespace pellory::cli
