#pragma once
// The settings file "Pellory.ini": every setting, note and cached event that outlives the
// process. Read once when the main window is created, written at every close.

#include "model/app_state.h"
#include "model/locale_formats.h"

#include <optional>
#include <string>
#include <string_view>

namespace pellory {

// One event as the text of its "News" line: title|country|Unix seconds|impact.
std::string newsLine(const NewsEvent& n);
// The event's "Details" line: its "News" line, then |forecast|previous.
std::string detailsLine(const NewsEvent& n);

// appDir := currentDir with a trailing "/", settingsPath := appDir + "Pellory.ini".
void applyPathRule(AppState& state, const std::string& currentDir);

// When a load settles whether a save would give the file back byte for byte: at once, or
// later by checkFileForm. The comparison renders the whole file, so the window leaves it until
// it has painted.
enum class FormCheck { atLoad, later };

// Reads settingsPath into state. Returns an error message when the file exists but cannot be
// read (then state.settingsUnreadable = true and nothing is read); std::nullopt otherwise.
std::optional<std::string> loadSettings(AppState& state, const LocaleFormats& formats,
                                        FormCheck formCheck = FormCheck::atLoad);

// Settles state.fileTextKept where the load left it open: whether a save of the state as it
// stands gives the file as read back byte for byte. Run before anything changes the state; a
// save runs it first where it is still open, and then any change counts against the file.
void checkFileForm(AppState& state, const LocaleFormats& formats);

// The first copy of the file (file_copies.h), beside the file that settingsPath finally names:
// "Pellory.ini.bak".
std::string backupFileOf(const std::string& settingsPath);

// The bytes a save of `state` writes when the file holds `base`: keys and sections the program
// does not write are kept from it. May throw std::bad_alloc.
std::string settingsText(const AppState& state, const LocaleFormats& formats,
                         std::string_view base);

// What the last load could not read and which copy holds what, for the status row and the
// companion, one line each; empty when there is nothing to say.
std::string unreadLinesText(const AppState& state);

// Writes state into settingsPath. Returns an error message on failure (memory untouched, file
// untouched). When state.settingsUnreadable is set it writes nothing and returns a message
// saying the file was left untouched. Before it replaces bytes that exist nowhere else (the file
// as read held what a save drops, or it changed outside since it was read or written) the file
// as it is goes into a new copy; without that copy nothing is written. A file that fails the
// start's checks now is not replaced.
std::optional<std::string> saveSettings(AppState& state, const LocaleFormats& formats);

} // namespace pellory
