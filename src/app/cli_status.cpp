#include "app/cli_commands.h"
#include "app/cli_events.h"

#include "model/feed_state.h"
#include "persistence/file_copies.h"
#include "persistence/settings_file.h"

#include <ctime>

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
    // Each copy is the whole file as it was when it was last changed before a save replaced it.
    for (const FileCopy& copy : existingCopies(state.settingsPath)) {
        char when[32] = "";
        struct tm local {};
        if (::localtime_r(&copy.changed, &local))
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        out << "Copy " << textField(copy.path) << ": the file as it was at " << when
            << ", before a save replaced bytes it held\n";
    }
    return 0;
}

} // namespace pellory::cli
