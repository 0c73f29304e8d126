#pragma once
// The commands of pellory-cli. Each returns the process's exit code and writes only to the given
// streams, so tests can run them in-process as well as through the binary.

#include "model/app_state.h"
#include "model/clock.h"
#include "model/locale_formats.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace pellory::cli {

struct DayOptions {
    std::string iniFile;    // empty: Pellory.ini in the current directory
    std::optional<Day> day; // empty: today by the clock
    bool json = false;      // one JSON document instead of lines
};

int runDay(const DayOptions& options, const Clock& clock, const LocaleFormats& formats,
           std::ostream& out, std::ostream& err);

// The ISO week (Monday to Sunday) of options.day, with a heading for each day that shows events.
int runWeek(const DayOptions& options, const Clock& clock, const LocaleFormats& formats,
            std::ostream& out, std::ostream& err);
// The feed's address, the last accepted fetch, the events cached and the notes kept.
int runStatus(const std::string& iniFile, const LocaleFormats& formats, std::ostream& out,
              std::ostream& err);

// The window's fetch: `url` fetched and read in this process, under the bounds of
// feed/child_fetch.h, printed as one JSON object (feed/fetch_json.h). Exit 0 whenever that object
// was printed, whatever the fetch's outcome.
int runFetch(const std::string& url, const Clock& clock, const LocaleFormats& formats,
             std::ostream& out);

int runParseFeed(const std::string& source, const Clock& clock, const LocaleFormats& formats,
                 std::ostream& out, std::ostream& err, bool json = false);

struct ExportOptions {
    std::string iniFile;     // as for DayOptions
    std::optional<Day> from; // first local day exported; empty: no limit
    std::optional<Day> to;   // last local day exported; empty: no limit
    std::string output;      // empty: standard output
};

// The shown events of the cache as an iCalendar document, one VEVENT each.
int runExportIcs(const ExportOptions& options, const Clock& clock, const LocaleFormats& formats,
                 std::ostream& out, std::ostream& err);

struct FeedUrlOptions {
    enum class Action { show, set, reset };
    std::string iniFile; // as for DayOptions
    Action action = Action::show;
    std::string url; // for set: http, https or file (see acceptableFeedUrl)
};

// Prints the feed's address in use ("(default)" after the built-in one); set writes "FeedURL"
// of "Config", reset removes it, each changing no other byte of the file, never while a window
// holds it.
int runFeedUrl(const FeedUrlOptions& options, const LocaleFormats& formats, std::ostream& out,
               std::ostream& err);

// "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS"; nullopt for anything else.
std::optional<Day> parseIsoDay(const std::string& text);
std::optional<LocalTime> parseIsoDateTime(const std::string& text);

} // namespace pellory::cli
