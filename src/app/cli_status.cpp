/*
 * Loads a settings file into a fresh AppState and returns 1 if that fails. It then prints the feed
 * source, the counts of cached events and kept notes, and any unread lines. It adds the date
 * pattern in use when the locale has no numeric date of its own.
 */
#include "app/cli_commands.h"
#include "app/cli_events.h"

#include "model/feed_state.h"
#include "persistence/date_patterns.h"
#include "persistence/settings_file.h"

#include <ostream>

namespace pellory::cli {

int runStatus(const std::string& iniFile, const LocaleFormats& formats, std::ostream& out,
              std::ostream& err) {
    AppState state;
    if (!loadSettings(iniFile, formats, state, err))
        return 1;
    out << feedSourceLines(textField(state.feedAddress()), state.lastUpdate, formats) << '\n'
        << "Events cached: " << state.newsList.size() << '\n'
        << "Notes kept: " << state.notesList.size() << '\n';
    if (const std::string unread = unreadLinesText(state); !unread.empty())
        out << unread << '\n';
    if (formats.dateSource == DateSource::Fallback)
        out << "Dates: " << shortDatePattern(formats) << ", the fallback: the locale "
            << formats.localeName << " has no numeric date of its own\n";
    return 0;
}

} // namespace pellory::cli
