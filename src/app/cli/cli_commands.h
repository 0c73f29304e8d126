#pragma once
// The commands of pellory-cli. Each returns the process's exit code and writes only to the given
// streams, so tests can run them in-process as well as through the binary.

#include "model/app_state.h"
#include "model/clock.h"
#include "model/locale_formats.h"

#include <array>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace pellory {
class FeedTransport;
}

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
// The feed's address, the last accepted fetch, the events cached and the notes kept, and the
// lines that could not be read; with `json` one object that adds when the next fetch is due.
int runStatus(const std::string& iniFile, const Clock& clock, const LocaleFormats& formats,
              std::ostream& out, std::ostream& err, bool json = false);

// The window's fetch: `url` fetched and read in this process, under the bounds of
// feed/child_fetch.h, printed as one JSON object (feed/fetch_json.h). Exit 0 whenever that object
// was printed, whatever the fetch's outcome.
int runFetch(const std::string& url, const Clock& clock, const LocaleFormats& formats,
             std::ostream& out);

// The feed at `source` (a file or an address) read as the window reads it; `transport`, when
// given, brings the document instead (standard input for "-").
int runParseFeed(const std::string& source, const Clock& clock, const LocaleFormats& formats,
                 std::ostream& out, std::ostream& err, bool json = false,
                 FeedTransport* transport = nullptr);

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

// The whole companion but for the process: parses `args` (without the program's name), runs the
// command and returns the exit status (2 for a usage error). Options take their value as the
// next argument or after "=", may stand anywhere among the arguments, and "--" ends them.
int runCommandLine(const std::vector<std::string>& args, const LocaleFormats& formats,
                   std::istream& in, std::ostream& out, std::ostream& err);

// A stream buffer on a descriptor that keeps the first failed write, so that output lost to a
// full disk or a closed descriptor ends the run with status 1 instead of passing for success.
class CheckedOutput final : public std::streambuf {
public:
    explicit CheckedOutput(int fd);
    ~CheckedOutput() override;
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;
    // Why a write failed (strerror); empty while none has.
    std::string errorText() const;

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool drain();
    int fd_;
    int error_ = 0;
    std::array<char, 8192> buffer_{};
};

// "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS"; nullopt for anything else.
std::optional<Day> parseIsoDay(const std::string& text);
std::optional<LocalTime> parseIsoDateTime(const std::string& text);

} // namespace pellory::cli
