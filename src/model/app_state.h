#pragma once
// The one process-wide state: settings and running values. Owned by the entry point and passed by
// reference; there is no other shared state.

#include "model/datetime.h"
#include "model/news.h"
#include "model/notes.h"
#include "model/version.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellory {

inline constexpr const char* kIniName = "Pellory.ini";
inline constexpr const char* kDefaultFeedUrl = "http://localhost:8080/ffcal_week_this.xml";

struct AppState {
    // The settings take their defaults from the table of settings (settings.h).
    AppState();

    // Settings.
    // Hours written in the settings file; absent means the system time zone's rules apply.
    std::optional<std::int32_t> gmtOffset;
    std::int32_t updateInterval;
    bool highNews;
    bool mediumNews;
    bool lowNews;
    bool holidays;
    std::string currencies;
    bool minimizeToTray;
    LocalTime lastUpdate; // kTimeZero: never
    bool onTop;
    // Empty means the built-in URL. A save writes it only once it was chosen in this process
    // (feedUrlChosen); otherwise the line stays as the user or the companion left it.
    std::string feedUrl;
    // Desktop alerts before events: 0 off, 1 high impact, 2 high and medium impact; and how
    // many minutes before the event they come.
    std::int32_t alertImpacts;
    std::int32_t alertMinutes;

    // Running values.
    NewsList newsList;
    NotesList notesList;
    Day currentDay = kDayZero;
    std::string appDir;
    std::string settingsPath = kIniName;
    // Set when the settings file existed but could not be read at start: it is then never
    // overwritten, so the user's data survives whatever went wrong.
    bool settingsUnreadable = false;
    // Lines of the file that the last load could not read: note lines (every save rewrites the
    // notes) and event lines (a save that writes events rewrites them).
    std::size_t unreadNoteLines = 0;
    std::size_t unreadEventLines = 0;
    // Notes of the file that a later note for the same day replaced.
    std::size_t replacedNotes = 0;
    // The settings file's bytes as this process last read or wrote them (empty for no file),
    // and whether they are safe should a save replace them: a save wrote them, a save of what
    // was read gives them back byte for byte, or a copy holds them.
    std::shared_ptr<const std::string> fileText;
    bool fileTextKept = true;
    // Set while the load left fileTextKept to be settled (settings_file.h: checkFileForm).
    bool fileFormOpen = false;
    // The copies of the file this process made, each with what it holds.
    struct KeptCopy {
        std::string path;
        std::string holds;
    };
    std::vector<KeptCopy> copiesMade;
    // How often a save found the file changed from outside since this process last read or
    // wrote it.
    std::size_t outsideChanges = 0;
    // This process holds the settings file's lock: no other writer is at work on it.
    bool settingsLocked = false;
    // The feed's address was chosen while the window ran (its dialog, or the companion through
    // the window): every later save writes FeedURL, or removes it for the built-in address.
    bool feedUrlChosen = false;

    std::string feedAddress() const { return feedUrl.empty() ? kDefaultFeedUrl : feedUrl; }
};

// Seconds of the refresh interval; any index outside 0..6 gives 900.
std::int32_t refreshIntervalSeconds(std::int32_t updateInterval);
inline std::int32_t refreshIntervalSeconds(const AppState& s) {
    return refreshIntervalSeconds(s.updateInterval);
}

// Texts of the interval drop-down, index = updateInterval.
inline constexpr const char* kIntervalTexts[] = {"5 min", "10 min",  "15 min", "30 min",
                                                 "Hour",  "2 Hours", "3 Hours"};

} // namespace pellory
