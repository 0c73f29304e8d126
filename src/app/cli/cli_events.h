#pragma once
// What the companion's listings share: reading the settings file, the events a day shows, and
// how one event is printed.

#include "model/app_state.h"
#include "model/locale_formats.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace pellory::cli {

// Reads the settings file (empty name: Pellory.ini in the current directory). False, with the
// reason written to err, when it exists but cannot be read.
bool loadSettings(const std::string& iniFile, const LocaleFormats& formats, AppState& state,
                  std::ostream& err);

struct ShownEvent {
    const NewsEvent* news = nullptr;
    LocalTime local{}; // the time the grid shows
    bool next = false; // the row the grid highlights
};

// The rows of the grid for a calendar date, in grid order; the next one is marked on today.
std::vector<ShownEvent> shownEvents(AppState& state, Day calendarDate, LocalTime now);

// A field of the text output as a terminal may show it and a script split it: C0 controls, DEL
// and C1 controls (U+0080..U+009F) as \xNN, a tab as \t and a backslash as \\, everything else
// as it is. JSON output escapes in its own way.
std::string textField(std::string_view text);

// "*" or "-", local time, currency, impact word and title, tab-separated; the details follow
// in a sixth field when the event has any.
void printRow(std::ostream& out, const ShownEvent& event);

// One JSON document: an array with an object per event.
void printJson(std::ostream& out, const std::vector<ShownEvent>& events);

} // namespace pellory::cli
