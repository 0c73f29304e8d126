// pellory-cli: prints what the window would show, from the same settings file and core code.
// It only reads, except feed-url with an address or --default, which changes the one line of
// "FeedURL" and nothing else.

#include "app/cli_commands.h"
#include "model/local_time.h"
#include "model/version.h"
#include "persistence/feed_url_edit.h"

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Global options, --ini and --now, come before the command, and each command's own options follow
// it, matching the two parsing loops below.
constexpr const char* kUsage =
    "usage: pellory-cli [--ini FILE] [--now \"YYYY-MM-DD HH:MM:SS\"] day [--json] [YYYY-MM-DD]\n"
    "       pellory-cli [--ini FILE] [--now ...] week [--json] [YYYY-MM-DD]\n"
    "       pellory-cli [--ini FILE] export --ics [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "                   [--output FILE]\n"
    "       pellory-cli [--ini FILE] status\n"
    "       pellory-cli [--ini FILE] feed-url [URL | --default]\n"
    "       pellory-cli parse-feed [--json] FILE-OR-URL\n"
    "       pellory-cli [--now ...] fetch --json URL\n"
    "       pellory-cli --help | --version\n";

// Exit code 2 marks a usage error, kept apart from the 1 that commands return when they fail.
int usageError(const std::string& why) {
    std::cerr << "pellory-cli: " << why << " (see pellory-cli --help)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The empty locale name adopts the environment's locale, which LocaleFormats::fromCLocale then
    // reads.
    std::setlocale(LC_ALL, "");
    const pellory::LocaleFormats formats = [] {
        pellory::LocaleFormats f = pellory::LocaleFormats::fromCLocale();
        f.takeCldrDate();
        return f;
    }();

    std::vector<std::string> args(argv + 1, argv + argc);
    pellory::cli::DayOptions day;
    std::optional<pellory::LocalTime> now;
    std::size_t i = 0;
    // Global options are consumed up to the first other argument, which becomes the command.
    // --help and --version end the program at once, even after --ini.
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--version") {
            std::cout << "pellory-cli " << pellory::kVersionText << '\n';
            return 0;
        }
        if (a == "--ini" || a == "--now") {
            // A trailing --ini or --now with no value is a usage error, so the loop never reads
            // past args.
            if (i + 1 >= args.size())
                return usageError(a + " needs a value");
            const std::string& value = args[++i];
            if (a == "--ini") {
                day.iniFile = value;
            } else {
                now = pellory::cli::parseIsoDateTime(value);
                if (!now)
                    return usageError("--now wants \"YYYY-MM-DD HH:MM:SS\", not \"" + value + "\"");
            }
            continue;
        }
        break;
    }
    if (i >= args.size())
        return usageError("no command given");

    const pellory::SystemClock systemClock;
    // --now is local wall-clock time; the clock holds the instant it names.
    pellory::FixedClock fixedClock;
    if (now)
        fixedClock.set(pellory::localToUtc(*now));
    // Both clocks are cast to the common base so the conditional yields one Clock reference.
    const pellory::Clock& clock = now ? static_cast<const pellory::Clock&>(fixedClock)
                                      : static_cast<const pellory::Clock&>(systemClock);

    const std::string& command = args[i];
    // The command's own options, in any order among its arguments.
    std::vector<std::string> operands;
    bool json = false;
    bool ics = false;
    pellory::cli::ExportOptions exportOptions;
    // Export keeps its own options struct, so the global --ini is copied into it.
    exportOptions.iniFile = day.iniFile;
    const bool exporting = command == "export";
    const bool feedUrl = command == "feed-url";
    bool toDefault = false;
    // An option that belongs to another command falls through to the unknown-option branch; for
    // example, --json after export or --ics after day is reported as unknown.
    for (std::size_t k = i + 1; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "--json" && !exporting && !feedUrl) {
            json = true;
        } else if (a == "--default" && feedUrl) {
            toDefault = true;
        } else if (a == "--ics" && exporting) {
            ics = true;
        } else if ((a == "--from" || a == "--to" || a == "--output") && exporting) {
            if (k + 1 >= args.size())
                return usageError(a + " needs a value");
            // The value is consumed here, so even a value beginning with -- is taken as the value
            // and never as an option.
            const std::string& value = args[++k];
            if (a == "--output") {
                exportOptions.output = value;
                continue;
            }
            const auto date = pellory::cli::parseIsoDay(value);
            if (!date)
                return usageError(a + " wants YYYY-MM-DD, not \"" + value + "\"");
            (a == "--from" ? exportOptions.from : exportOptions.to) = date;
        } else if (a.starts_with("--")) {
            return usageError("unknown option \"" + a + "\" for " + command);
        } else {
            operands.push_back(a);
        }
    }
    // Copied after the loop, since --json may appear anywhere among the command's arguments.
    day.json = json;

    if (command == "day" || command == "week") {
        if (operands.size() > 1)
            return usageError(command + " takes at most one date");
        // With no date given, day.day stays empty and the command uses the clock's today.
        if (operands.size() == 1) {
            day.day = pellory::cli::parseIsoDay(operands[0]);
            if (!day.day)
                return usageError(command + " wants YYYY-MM-DD, not \"" + operands[0] + "\"");
        }
        return command == "day" ? pellory::cli::runDay(day, clock, formats, std::cout, std::cerr)
                                : pellory::cli::runWeek(day, clock, formats, std::cout, std::cerr);
    }
    if (command == "status") {
        if (!operands.empty())
            return usageError("status takes no arguments");
        // status takes no clock, so --now has no effect on it.
        return pellory::cli::runStatus(day.iniFile, formats, std::cout, std::cerr);
    }
    if (command == "parse-feed") {
        if (operands.size() != 1)
            return usageError("parse-feed takes one file or URL");
        return pellory::cli::runParseFeed(operands[0], clock, formats, std::cout, std::cerr, json);
    }
    if (command == "fetch") {
        // fetch accepts only the JSON form, so --json is required.
        if (!json || operands.size() != 1)
            return usageError("fetch takes --json and one URL");
        return pellory::cli::runFetch(operands[0], clock, formats, std::cout);
    }
    if (feedUrl) {
        pellory::cli::FeedUrlOptions options;
        options.iniFile = day.iniFile;
        // The only forms accepted are one address, --default alone, or nothing, which leaves the
        // action as show.
        if (operands.size() > 1 || (toDefault && !operands.empty()))
            return usageError("feed-url takes one address or --default");
        if (toDefault) {
            options.action = pellory::cli::FeedUrlOptions::Action::reset;
        } else if (!operands.empty()) {
            // The address is checked before runFeedUrl, so a refused address never reaches the
            // file.
            if (!pellory::acceptableFeedUrl(operands[0]))
                return usageError("feed-url wants an http, https or file address, not \"" +
                                  operands[0] + "\"");
            options.action = pellory::cli::FeedUrlOptions::Action::set;
            options.url = operands[0];
        }
        return pellory::cli::runFeedUrl(options, formats, std::cout, std::cerr);
    }
    if (exporting) {
        if (!ics)
            return usageError("export needs a format: --ics");
        if (!operands.empty())
            return usageError("export takes no operands");
        // Equal --from and --to dates export a single day.
        if (exportOptions.from && exportOptions.to && *exportOptions.from > *exportOptions.to)
            return usageError("--from comes after --to");
        return pellory::cli::runExportIcs(exportOptions, clock, formats, std::cout, std::cerr);
    }
    return usageError("unknown command \"" + command + "\"");
}
