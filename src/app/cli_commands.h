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
    std::string iniFile;          // empty: Pellory.ini in the current directory
    std::optional<TDateTime> day; // empty: today by the clock
};

// The settings file named (empty: Pellory.ini in the current directory) read into `state`;
// the error message when it exists but cannot be read.
std::optional<std::string> loadSettingsFile(const std::string& iniFile, AppState& state,
                                            const LocaleFormats& formats);

int runDay(const DayOptions& options, const Clock& clock, const LocaleFormats& formats,
           std::ostream& out, std::ostream& err);

// The feed's address, the last accepted fetch, the events cached and the notes kept.
int runStatus(const std::string& iniFile, const LocaleFormats& formats, std::ostream& out,
              std::ostream& err);

int runParseFeed(const std::string& source, const Clock& clock, const LocaleFormats& formats,
                 std::ostream& out, std::ostream& err);

// "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS"; nullopt for anything else.
std::optional<TDateTime> parseIsoDay(const std::string& text);
std::optional<TDateTime> parseIsoDateTime(const std::string& text);

} // namespace pellory::cli
