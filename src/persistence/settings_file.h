#pragma once
// The settings file "Pellory.ini": every setting, note and cached event that outlives the
// process. Read once when the main window is created, written at every close.

#include "model/app_state.h"
#include "model/locale_formats.h"

#include <optional>
#include <string>

namespace pellory {

// One event as the text of its "News" line: title|country|Unix seconds|impact.
std::string newsLine(const NewsEvent& n);
// The event's "Details" line: its "News" line, then |forecast|previous.
std::string detailsLine(const NewsEvent& n);

// appDir := currentDir with a trailing "/", settingsPath := appDir + "Pellory.ini".
void applyPathRule(AppState& state, const std::string& currentDir);

// Reads settingsPath into state. Returns an error message when the file exists but cannot be
// read (then state.settingsUnreadable = true and nothing is read); std::nullopt otherwise.
std::optional<std::string> loadSettings(AppState& state, const LocaleFormats& formats);

// Where the file as read is copied before a save drops lines the load could not read: beside
// the file that settingsPath finally names, as "Pellory.ini.bak".
std::string backupFileOf(const std::string& settingsPath);

// What the last load could not read, for the status row and the companion: "3 lines of FILE
// could not be read; ..." naming the copy; empty when every line was read.
std::string unreadLinesText(const AppState& state);

// Writes state into settingsPath. Returns an error message on failure (memory untouched, file
// untouched). When state.settingsUnreadable is set it writes nothing and returns a message
// saying the file was left untouched.
std::optional<std::string> saveSettings(AppState& state, const LocaleFormats& formats);

} // namespace pellory
