// The companion's command line: options in either form ("--ini FILE", "--ini=FILE") anywhere
// among the arguments, "--" ending them, and every usage error naming the argument escaped as the
// text output escapes fields.

#include "app/cli/cli_commands.h"

#include "app/cli/cli_events.h"
#include "feed/transport.h"
#include "model/local_time.h"
#include "model/version.h"
#include "persistence/feed_url_edit.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>
#include <unistd.h>

namespace pellory::cli {

namespace {

// Printed whole, with exit status 0, when -h or --help appears anywhere; usage errors only point
// to it.
constexpr const char* kUsage =
    "usage: pellory-cli [--ini FILE] [--now \"YYYY-MM-DD HH:MM:SS\"] day [--json] [YYYY-MM-DD]\n"
    "       pellory-cli [--ini FILE] [--now ...] week [--json] [YYYY-MM-DD]\n"
    "       pellory-cli [--ini FILE] export --ics [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "                   [--output FILE]\n"
    "       pellory-cli [--ini FILE] [--now ...] status [--json]\n"
    "       pellory-cli [--ini FILE] feed-url [URL | --default]\n"
    "       pellory-cli [--now ...] parse-feed [--json] FILE-OR-URL | -\n"
    "       pellory-cli [--now ...] fetch --json URL\n"
    "       pellory-cli -h | --help | --version\n"
    "Options take their value as the next argument or after \"=\" (--ini=FILE); \"--\" ends the\n"
    "options.\n";

// A flag refuses an "=value" part; a value option takes the text after "=" or else the next
// argument.
enum class Takes { flag, value };

// The name is compared exactly with the text before an argument's first "=". The command list is
// checked only in runParsed, once the command is known, so an option may stand before or after its
// command.
struct OptionRule {
    const char* name;
    Takes takes;
    // The commands it belongs to; empty: every command (and before the command).
    std::vector<std::string> commands;
};

// Built once as a function-local static, so the rule pointers that findOption hands out stay valid
// for the whole run.
const std::vector<OptionRule>& optionRules() {
    static const std::vector<OptionRule> rules = {
        {"--ini", Takes::value, {}},
        {"--now", Takes::value, {}},
        {"--help", Takes::flag, {}},
        {"--version", Takes::flag, {}},
        {"--json", Takes::flag, {"day", "week", "status", "parse-feed", "fetch"}},
        {"--default", Takes::flag, {"feed-url"}},
        {"--ics", Takes::flag, {"export"}},
        {"--from", Takes::value, {"export"}},
        {"--to", Takes::value, {"export"}},
        {"--output", Takes::value, {"export"}},
    };
    return rules;
}

// Linear, case-sensitive exact match: "--JSON" or a shortened "--js" gives nullptr, which
// parseArguments turns into an "unknown option" error.
const OptionRule* findOption(const std::string& name) {
    for (const OptionRule& rule : optionRules())
        if (name == rule.name)
            return &rule;
    return nullptr;
}

// Thrown by parseArguments and runParsed and caught only in runCommandLine, which prints it and
// returns 2.
struct UsageError {
    std::string why;
};

// An argument as a usage error shows it: quoted, its control bytes escaped.
std::string quoted(const std::string& argument) {
    return "\"" + textField(argument) + "\"";
}

// rule points into the static optionRules table; value stays empty for flags.
struct Option {
    const OptionRule* rule;
    std::string value;
};

// help and version are kept out of options, so runCommandLine answers them before any command is
// required or checked.
struct Parsed {
    std::vector<Option> options;
    std::vector<std::string> words; // the command, then its operands
    bool help = false;
    bool version = false;
};

// Example: {"--ini=a.ini", "day", "--json", "--", "-x"} gives options --ini "a.ini" and --json,
// and words "day" and "-x". A lone "-" is always a word, since parse-feed reads it as standard
// input. A one-dash argument other than "-h" falls through to findOption and is unknown.
Parsed parseArguments(const std::vector<std::string>& args) {
    Parsed parsed;
    bool optionsEnded = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (optionsEnded || a == "-" || !a.starts_with("-")) {
            parsed.words.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "-h") {
            parsed.help = true;
            continue;
        }
        // Splits at the first "=", so "--output=a=b" gives the value "a=b", and "--now=" gives an
        // empty value.
        const std::size_t equals = a.find('=');
        const std::string name = a.substr(0, equals);
        const OptionRule* rule = findOption(name);
        if (!rule)
            throw UsageError{"unknown option " + quoted(name)};
        Option option{rule, {}};
        if (rule->takes == Takes::flag) {
            if (equals != std::string::npos)
                throw UsageError{name + " takes no value"};
        } else if (equals != std::string::npos) {
            option.value = a.substr(equals + 1);
        } else {
            if (k + 1 >= args.size())
                throw UsageError{name + " needs a value"};
            // The next argument is taken as the value whatever it looks like: "--ini --json" sets
            // the ini file to "--json", and "--ini --" does not end the options.
            option.value = args[++k];
        }
        // --help and --version are never stored, so they are never checked against the command.
        if (name == "--help")
            parsed.help = true;
        else if (name == "--version")
            parsed.version = true;
        else
            parsed.options.push_back(std::move(option));
    }
    return parsed;
}

// Standard input as a feed source: read whole, with the bound of every other transport.
class InputTransport final : public FeedTransport {
public:
    // Holds only a reference: the stream must outlive the transport.
    explicit InputTransport(std::istream& in) : in_(in) {}
    // The address and the cancel flag are ignored; the whole stream is the body.
    FetchResult fetch(const std::string&, const std::atomic<bool>&) override {
        FetchResult result;
        const std::size_t limit = TransportOptions{}.maxBody;
        char buffer[65536];
        // The last short read fails yet leaves gcount above zero, so its bytes are still appended;
        // the loop ends on the first read that yields nothing.
        while (in_.read(buffer, sizeof buffer) || in_.gcount() > 0) {
            result.body.append(buffer, static_cast<std::size_t>(in_.gcount()));
            // The check runs after each chunk, so the body may pass the limit by up to one chunk
            // before the error is set. A body of exactly the limit is accepted.
            if (result.body.size() > limit) {
                result.error =
                    "standard input holds more than " + std::to_string(limit >> 20) + " MiB";
                return result;
            }
        }
        // End of input sets only failbit and eofbit; badbit marks a real read error.
        if (in_.bad()) {
            result.error = "standard input could not be read";
            return result;
        }
        result.ok = true;
        return result;
    }

private:
    std::istream& in_;
};

// The command is validated first, then each option against it, then the operands, so an unknown
// command is reported ahead of any misplaced option.
int runParsed(const Parsed& parsed, const LocaleFormats& formats, std::istream& in,
              std::ostream& out, std::ostream& err) {
    if (parsed.words.empty())
        throw UsageError{"no command given"};
    const std::string& command = parsed.words[0];
    static const char* const kCommands[] = {"day",      "week",       "status", "export",
                                            "feed-url", "parse-feed", "fetch"};
    if (std::find(std::begin(kCommands), std::end(kCommands), command) == std::end(kCommands))
        throw UsageError{"unknown command " + quoted(command)};
    const std::vector<std::string> operands(parsed.words.begin() + 1, parsed.words.end());

    DayOptions day;
    ExportOptions exportOptions;
    std::optional<LocalTime> now;
    bool json = false;
    bool ics = false;
    bool toDefault = false;
    // Options apply in order, so a repeated value option keeps its last value: "--ini a --ini b"
    // reads b.
    for (const Option& option : parsed.options) {
        const std::string name = option.rule->name;
        const auto& commands = option.rule->commands;
        if (!commands.empty() &&
            std::find(commands.begin(), commands.end(), command) == commands.end())
            throw UsageError{"unknown option " + quoted(name) + " for " + command};
        if (name == "--ini") {
            day.iniFile = option.value;
        } else if (name == "--now") {
            now = parseIsoDateTime(option.value);
            if (!now)
                throw UsageError{"--now wants \"YYYY-MM-DD HH:MM:SS\", not " +
                                 quoted(option.value)};
        } else if (name == "--json") {
            json = true;
        } else if (name == "--default") {
            toDefault = true;
        } else if (name == "--ics") {
            ics = true;
        } else if (name == "--output") {
            exportOptions.output = option.value;
        } else {
            const auto date = parseIsoDay(option.value);
            if (!date)
                throw UsageError{name + " wants YYYY-MM-DD, not " + quoted(option.value)};
            (name == "--from" ? exportOptions.from : exportOptions.to) = date;
        }
    }
    day.json = json;
    // export reads the same --ini file as the other commands.
    exportOptions.iniFile = day.iniFile;

    const SystemClock systemClock;
    // --now is local wall-clock time; the clock holds the instant it names.
    FixedClock fixedClock;
    // Example: with --now "2024-01-05 09:00:00" the fixed clock holds the UTC instant that local
    // 09:00 names on that day.
    if (now)
        fixedClock.set(localToUtc(*now));
    // Both clocks live until the function returns, so this reference stays valid through every run
    // call below.
    const Clock& clock =
        now ? static_cast<const Clock&>(fixedClock) : static_cast<const Clock&>(systemClock);

    if (command == "day" || command == "week") {
        if (operands.size() > 1)
            throw UsageError{command + " takes at most one date"};
        // With no operand day.day stays unset and the run function picks the day.
        if (operands.size() == 1) {
            day.day = parseIsoDay(operands[0]);
            if (!day.day)
                throw UsageError{command + " wants YYYY-MM-DD, not " + quoted(operands[0])};
        }
        return command == "day" ? runDay(day, clock, formats, out, err)
                                : runWeek(day, clock, formats, out, err);
    }
    if (command == "status") {
        if (!operands.empty())
            throw UsageError{"status takes no arguments"};
        return runStatus(day.iniFile, clock, formats, out, err, json);
    }
    if (command == "parse-feed") {
        if (operands.size() != 1)
            throw UsageError{"parse-feed takes one file or URL, or - for standard input"};
        // Only "-" reads standard input; any other operand goes to runParseFeed without a
        // transport.
        if (operands[0] == "-") {
            InputTransport input(in);
            return runParseFeed(operands[0], clock, formats, out, err, json, &input);
        }
        return runParseFeed(operands[0], clock, formats, out, err, json);
    }
    if (command == "fetch") {
        // fetch has no text form: without --json it is a usage error.
        if (!json || operands.size() != 1)
            throw UsageError{"fetch takes --json and one URL"};
        return runFetch(operands[0], clock, formats, out);
    }
    if (command == "feed-url") {
        FeedUrlOptions options;
        options.iniFile = day.iniFile;
        // With neither an address nor --default, the action is left at its default.
        if (operands.size() > 1 || (toDefault && !operands.empty()))
            throw UsageError{"feed-url takes one address or --default"};
        if (toDefault) {
            options.action = FeedUrlOptions::Action::reset;
        } else if (!operands.empty()) {
            if (!acceptableFeedUrl(operands[0]))
                throw UsageError{"feed-url wants an http, https or file address, not " +
                                 quoted(operands[0])};
            options.action = FeedUrlOptions::Action::set;
            options.url = operands[0];
        }
        return runFeedUrl(options, formats, out, err);
    }
    // export
    if (!ics)
        throw UsageError{"export needs a format: --ics"};
    if (!operands.empty())
        throw UsageError{"export takes no operands"};
    // Equal dates pass: --from and --to may name the same day.
    if (exportOptions.from && exportOptions.to && *exportOptions.from > *exportOptions.to)
        throw UsageError{"--from comes after --to"};
    return runExportIcs(exportOptions, clock, formats, out, err);
}

} // namespace

// Exit status is 0 for help or version, 2 for any usage error, otherwise what the command returns.
// An unknown option still fails even when -h came before it, since parsing finishes before help is
// checked.
int runCommandLine(const std::vector<std::string>& args, const LocaleFormats& formats,
                   std::istream& in, std::ostream& out, std::ostream& err) {
    try {
        const Parsed parsed = parseArguments(args);
        if (parsed.help) {
            out << kUsage;
            return 0;
        }
        if (parsed.version) {
            out << "pellory-cli " << kVersionText << '\n';
            return 0;
        }
        return runParsed(parsed, formats, in, out, err);
    } catch (const UsageError& e) {
        err << "pellory-cli: " << e.why << " (see pellory-cli --help)\n";
        return 2;
    }
}

// Output is gathered in buffer_ and written to fd only by drain, which records the first write
// error instead of losing it.
CheckedOutput::CheckedOutput(int fd) : fd_(fd) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

// The result of this last flush is discarded; a caller that needs the error must sync and read
// errorText first.
CheckedOutput::~CheckedOutput() {
    sync();
}

// The put area is reset before writing, so the buffer is reusable afterwards. After a failure, the
// bytes still unwritten are dropped.
bool CheckedOutput::drain() {
    const char* data = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    // After the first failure nothing more is written: the output is broken either way.
    while (left > 0 && error_ == 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n <= 0) {
            // An interrupted write is retried; a write that returns 0 counts as EIO so the loop
            // cannot spin forever.
            if (n == 0 || errno != EINTR)
                error_ = n == 0 ? EIO : errno;
            continue;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return error_ == 0;
}

// Called when the buffer is full: it drains, then stores c as the first byte of the emptied
// buffer. Returning eof makes the ostream set badbit.
CheckedOutput::int_type CheckedOutput::overflow(int_type c) {
    if (!drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

// -1 makes std::flush set badbit on the stream.
int CheckedOutput::sync() {
    return drain() ? 0 : -1;
}

// strerror text of the first write error, or empty if every write succeeded.
std::string CheckedOutput::errorText() const {
    return error_ == 0 ? std::string() : std::string(std::strerror(error_));
}

} // namespace pellory::cli
