// pellory-cli: prints what the window would show, from the same settings file and core code.
// It only reads: the settings file is never written.

#include "app/cli_commands.h"

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: pellory-cli [--ini FILE] [--now \"YYYY-MM-DD HH:MM:SS\"] day [YYYY-MM-DD]\n"
    "       pellory-cli [--ini FILE] status\n"
    "       pellory-cli parse-feed FILE-OR-URL\n"
    "       pellory-cli --help | --version\n";

int usageError(const std::string& why) {
    std::cerr << "pellory-cli: " << why << " (see pellory-cli --help)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const pellory::LocaleFormats formats = pellory::LocaleFormats::fromCLocale();

    std::vector<std::string> args(argv + 1, argv + argc);
    pellory::cli::DayOptions day;
    std::optional<pellory::TDateTime> now;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--version") {
            std::cout << "pellory-cli " PELLORY_VERSION_TEXT "\n";
            return 0;
        }
        if (a == "--ini" || a == "--now") {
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
    const pellory::FixedClock fixedClock(now.value_or(0));
    const pellory::Clock& clock = now ? static_cast<const pellory::Clock&>(fixedClock)
                                      : static_cast<const pellory::Clock&>(systemClock);

    const std::string& command = args[i];
    const std::size_t rest = args.size() - i - 1;
    if (command == "day") {
        if (rest > 1)
            return usageError("day takes at most one date");
        if (rest == 1) {
            day.day = pellory::cli::parseIsoDay(args[i + 1]);
            if (!day.day)
                return usageError("day wants YYYY-MM-DD, not \"" + args[i + 1] + "\"");
        }
        return pellory::cli::runDay(day, clock, formats, std::cout, std::cerr);
    }
    if (command == "status") {
        if (rest != 0)
            return usageError("status takes no arguments");
        return pellory::cli::runStatus(day.iniFile, formats, std::cout, std::cerr);
    }
    if (command == "parse-feed") {
        if (rest != 1)
            return usageError("parse-feed takes one file or URL");
        return pellory::cli::runParseFeed(args[i + 1], clock, formats, std::cout, std::cerr);
    }
    return usageError("unknown command \"" + command + "\"");
}
