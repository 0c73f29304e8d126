/*
 * Reports the state of the settings file: the feed address, the last accepted fetch, the cached
 * events and kept notes, unread lines, saved copies of the file and when the next fetch would be
 * due. runStatus loads the file once into an AppState and then prints either lines or one JSON
 * object built by printStatusJson. The JSON gives each time twice, formatted by the locale and as
 * Unix seconds converted from local wall-clock time.
 */
#include "app/cli/cli_commands.h"
#include "app/cli/cli_events.h"

#include "model/feed_state.h"
#include "model/local_time.h"
#include "persistence/date_patterns.h"
#include "persistence/file_copies.h"
#include "persistence/settings_file.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include <ostream>

namespace pellory::cli {

namespace {

// When the window would fetch next: once more whole seconds than the interval have passed since
// the last accepted fetch; at once when there was none or it lies ahead of now.
LocalTime nextFetchDue(const AppState& state, LocalTime now) {
    // kTimeZero marks that no fetch was accepted yet. A lastUpdate later than now would otherwise
    // put the due time more than one interval away.
    if (state.lastUpdate == kTimeZero || state.lastUpdate > now)
        return now;
    // With lastUpdate at 10:00:00 and an interval of 600 s, due is 10:10:01; if now is already
    // 10:20:00, the clamp below returns now instead.
    const LocalTime due =
        state.lastUpdate + std::chrono::seconds{std::int64_t{refreshIntervalSeconds(state)} + 1};
    return due < now ? now : due;
}

std::int64_t unixSecondsOf(LocalTime local) {
    // Local wall-clock time goes through localToUtc before seconds are counted, so the timestamp
    // names the instant and not the wall-clock reading.
    return toUnixSeconds(localToUtc(local));
}

nlohmann::ordered_json copiesJson(const std::string& settingsPath) {
    nlohmann::ordered_json copies = nlohmann::ordered_json::array();
    for (const FileCopy& copy : existingCopies(settingsPath))
        copies.push_back({{"path", copy.path}, {"changedTimestamp", std::int64_t{copy.changed}}});
    return copies;
}

void printStatusJson(std::ostream& out, const AppState& state, LocalTime now,
                     const LocaleFormats& formats) {
    using Json = nlohmann::ordered_json;
    // Decides whether lastFetch and lastFetchTimestamp carry values or JSON null.
    const bool fetched = state.lastUpdate != kTimeZero;
    const std::size_t unread = state.unreadNoteLines + state.unreadEventLines;
    const LocalTime due = nextFetchDue(state, now);
    const Json object = {
        {"feed", state.feedAddress()},
        {"feedIsDefault", state.feedUrl.empty()},
        {"newsFetched", fetched},
        {"lastFetch", fetched ? Json(formats.formatDateTime(state.lastUpdate)) : Json()},
        {"lastFetchTimestamp", fetched ? Json(unixSecondsOf(state.lastUpdate)) : Json()},
        {"eventsCached", state.newsList.size()},
        {"notesKept", state.notesList.size()},
        {"unreadLines", unread},
        {"copies", copiesJson(state.settingsPath)},
        {"nextFetchDue", formats.formatDateTime(due)},
        {"nextFetchDueTimestamp", unixSecondsOf(due)},
    };
    // The replace handler keeps bytes that are not UTF-8 in the address or the paths from throwing
    // during dump.
    out << object.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

} // namespace

int runStatus(const std::string& iniFile, const Clock& clock, const LocaleFormats& formats,
              std::ostream& out, std::ostream& err, bool json) {
    AppState state;
    // loadSettings has already written the reason to err.
    if (!loadSettings(iniFile, formats, state, err))
        return 1;
    if (json) {
        printStatusJson(out, state, clock.now(), formats);
        return 0;
    }
    out << feedSourceLines(textField(state.feedAddress()), state.lastUpdate, formats) << '\n'
        << "Events cached: " << state.newsList.size() << '\n'
        << "Notes kept: " << state.notesList.size() << '\n';
    if (const std::string unread = unreadLinesText(state); !unread.empty())
        out << textField(unread) << '\n';
    // Each copy is the whole file as it was when it was last changed before a save replaced it.
    for (const FileCopy& copy : existingCopies(state.settingsPath)) {
        // Stays empty if localtime_r fails, so the copy's line is still printed, only without a
        // time.
        char when[32] = "";
        struct tm local {};
        if (::localtime_r(&copy.changed, &local))
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        out << "Copy " << textField(copy.path) << ": the file as it was at " << when
            << ", before a save replaced bytes it held\n";
    }
    // Printed only when the locale supplied no numeric date and the fallback pattern is in use.
    if (formats.dateSource == DateSource::Fallback)
        out << "Dates: " << shortDatePattern(formats) << ", the fallback: the locale "
            << textField(formats.localeName) << " has no numeric date of its own\n";
    return 0;
}

} // namespace pellory::cli
