// pellory-cli: the day listing, the feed dump, and the process's exit codes.

#include "app/cli/cli_commands.h"
#include "model/datetime.h"
#include "model/version.h"
#include "run_command.h"
#include "temp_dir.h"
#include "test_dates.h"
#include "zone_guard.h"

#include <gtest/gtest.h>

#include <libical/ical.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The test process's environment, handed on to the child started by posix_spawnp.
extern char** environ;

namespace fs = std::filesystem;
using namespace pellory;

namespace {

using test::TempDir;

// Binary mode writes the CR LF breaks of the settings text byte for byte; an existing file is
// truncated.
void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

using test::at;
using test::dayAt;
using test::utcAt;

// Today, Monday 2026-12-14, has three shown events and one of a currency not in the list.
// 2026-12-14 00:00 UTC is 20801 days after 1970-01-01: 1797206400 Unix seconds.
std::string sampleIni() {
    // Each news line is title|currency|Unix seconds|impact. For n1, 1797237000 − 1797206400 =
    // 30600 s = 08:30. For n5, 1797843600 − 1797206400 = 637200 = 604800 + 32400, which is 09:00
    // one week later. The tests below show impact 3 as High, 2 as Medium, 1 as Low and 4 as
    // Holiday.
    return "[Config]\r\nGMTOffset=0\r\nCurrencies=USD,EUR\r\n\r\n[News]\r\nNews=5\r\n"
           "n1=Retail Sales|USD|1797237000|3\r\n"  // 08:30
           "n2=Rate Decision|EUR|1797242400|2\r\n" // 10:00
           "n3=Tankan|JPY|1797246000|3\r\n"        // 11:00
           "n4=Holiday|ALL|1797256800|4\r\n"       // 14:00
           "n5=PMI|USD|1797843600|1\r\n"           // 2026-12-21 09:00
           "\r\n";
}

using Output = test::CommandOutput;

// One of the companion's commands, run in-process at a fixed time.
template <typename Options, typename Command>
Output run(Command command, const Options& options, LocalTime now) {
    // The command gets a clock fixed at this reading, so each case gives the same output whatever
    // the real time is.
    const FixedClock clock(sameReadingUtc(now));
    std::ostringstream out, err;
    // Each command returns its exit code and writes to the two streams it is given; capturing both
    // lets the tests compare the whole output and the whole error text.
    const int code = command(options, clock, LocaleFormats::usLike(), out, err);
    return {code, out.str(), err.str()};
}

// With no shown day the listing is of the day of `now`; the JSON test below checks this against
// the first two rows of that week.
Output day(const fs::path& ini, LocalTime now, std::optional<Day> shown = std::nullopt,
           bool json = false) {
    cli::DayOptions options;
    options.iniFile = ini.string();
    options.day = shown;
    options.json = json;
    return run(cli::runDay, options, now);
}

// The command is one string with the environment assignment in front, as a shell reads it. Quoted
// arguments such as --now '2026-12-14 09:00:00' therefore keep their space.
Output runBinary(const std::string& args, const fs::path& cwd = {},
                 const std::string& environment = {}) {
    return test::runCommand(environment + " " + std::string(PELLORY_CLI_BINARY) + " " + args, cwd);
}

} // namespace

TEST(CliDay, ListsTodaysEventsAndMarksTheNextOne) {
    TempDir dir;
    writeFile(dir.folder() / "Pellory.ini", sampleIni());
    // At 09:59:59 the 10:00 event is still ahead, so it gets the '*' mark.
    const Output r = day(dir.folder() / "Pellory.ini", at(2026, 12, 14, 9, 59, 59));
    EXPECT_EQ(r.code, 0);
    // Tankan is left out because JPY is not in Currencies=USD,EUR, and PMI falls on the next
    // Monday, so three lines remain.
    EXPECT_EQ(r.out, "-\t08:30\tUSD\tHigh\tRetail Sales\n"
                     "*\t10:00\tEUR\tMedium\tRate Decision\n"
                     "-\t14:00\tALL\tHoliday\tHoliday\n");
}

TEST(CliDay, StatusTextsForDaysWithoutShownEvents) {
    TempDir dir;
    const fs::path never = dir.folder() / "never.ini";
    writeFile(never, sampleIni());
    const fs::path fetched = dir.folder() / "Pellory.ini";
    std::string withFetch = sampleIni();
    // The first CR LF ends "[Config]", so LastUpdate becomes the first key of that section. This
    // gives the same events with a recorded fetch.
    withFetch.insert(withFetch.find("\r\n") + 2, "LastUpdate=12/14/2026 8:00:00 AM\r\n");
    writeFile(fetched, withFetch);
    const LocalTime now = at(2026, 12, 14, 12, 0);
    // Each case holds a reference to one of the two paths above, which outlive the loop.
    const struct {
        const fs::path& ini;
        Day shown;
        const char* text;
    } cases[] = {
        {fetched, dayAt(2026, 12, 16), "No News\n"},                 // same week, nothing that day
        {fetched, dayAt(2026, 12, 7), "News is not available\n"},    // an earlier week
        {fetched, dayAt(2027, 1, 5), "News is not published yet\n"}, // a later week
        {fetched, dayAt(2025, 12, 17), "No News\n"},                 // week 51 of another year
        // Never a fetch: a week without any event is not known to be quiet.
        {never, dayAt(2025, 12, 17), "No news fetched yet\n"},
        {never, dayAt(2026, 12, 16), "No News\n"}, // the week holds events: it was looked at
        {never, dayAt(2026, 12, 7), "News is not available\n"},
    };
    // The same clock for every case: noon on Monday 2026-12-14, with the shown day moved around
    // it.
    for (const auto& c : cases) {
        const Output r = day(c.ini, now, c.shown);
        EXPECT_EQ(r.code, 0);
        // The path and the day's count name the failing case in the message.
        EXPECT_EQ(r.out, c.text) << c.ini << " " << c.shown.time_since_epoch().count();
    }
    // A later day with events lists them unmarked: the mark is for today only.
    EXPECT_EQ(day(dir.folder() / "Pellory.ini", now, dayAt(2026, 12, 21)).out,
              "-\t09:00\tUSD\tLow\tPMI\n");
}

TEST(CliDay, MissingFileGivesDefaultsAndUnreadableFileFails) {
    TempDir dir;
    // Named (as with --ini), a missing file is a mistake; the one of the current directory is
    // "no file yet".
    const Output missing = day(dir.folder() / "Pellory.ini", at(2026, 12, 14, 9, 0));
    // Exit code 1 with nothing on standard output: the error goes to the error stream only, naming
    // the path.
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find((dir.folder() / "Pellory.ini").string() + "\". No such file"),
              std::string::npos)
        << missing.err;
    // No --ini, run in the empty folder: the current directory's missing file counts as a fresh
    // start, not as an error.
    const Output fresh = runBinary("--now '2026-12-14 09:00:00' day", dir.folder());
    EXPECT_EQ(fresh.code, 0) << fresh.err;
    EXPECT_EQ(fresh.out, "No news fetched yet\n");
    EXPECT_FALSE(fs::exists(dir.folder() / "Pellory.ini")) << "the companion never writes";

    // A directory at the file's path exists but cannot be opened as a file, so the command fails
    // with exit code 1.
    fs::create_directory(dir.folder() / "Pellory.ini");
    const Output unreadable = day(dir.folder() / "Pellory.ini", at(2026, 12, 14, 9, 0));
    EXPECT_EQ(unreadable.code, 1);
    EXPECT_EQ(unreadable.out, "");
    EXPECT_NE(unreadable.err.find("Cannot open file"), std::string::npos) << unreadable.err;
}

TEST(CliDay, BinaryReadsIniAndNow) {
    TempDir dir;
    writeFile(dir.folder() / "Pellory.ini", sampleIni());
    // One second past 10:00 the Rate Decision is over, so the mark moves on to the 14:00 Holiday.
    const Output r = runBinary("--ini " + (dir.folder() / "Pellory.ini").string() +
                               " --now '2026-12-14 10:00:01' day");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "-\t08:30\tUSD\tHigh\tRetail Sales\n"
                     "-\t10:00\tEUR\tMedium\tRate Decision\n"
                     "*\t14:00\tALL\tHoliday\tHoliday\n");
}

TEST(CliStatus, PrintsTheFactsOfTheSettingsFile) {
    TempDir dir;
    const fs::path ini = dir.folder() / "Pellory.ini";
    // Status takes only the file's path, not the shown-day options, and runs at 09:45 UTC on the
    // Monday.
    const auto status = [&ini] {
        std::ostringstream out, err;
        const FixedClock clock(utcAt(2026, 12, 14, 9, 45));
        const int code = cli::runStatus(ini.string(), clock, LocaleFormats::usLike(), out, err);
        return Output{code, out.str(), err.str()};
    };

    // An empty file gives the defaults: the built-in feed address, no fetch and zero counts.
    writeFile(ini, "");
    const Output fresh = status();
    EXPECT_EQ(fresh.code, 0);
    EXPECT_EQ(fresh.out, "Feed: http://localhost:8080/ffcal_week_this.xml\n"
                         "Last accepted fetch: never\nEvents cached: 0\nNotes kept: 0\n");

    // The [News] section is taken whole from sampleIni. Events cached therefore counts all five
    // lines, including the JPY event and next week's, which the listings leave out.
    writeFile(ini, "[Config]\r\nFeedURL=http://feed.example/week.xml\r\n"
                   "LastUpdate=12/14/2026 9:05:30 AM\r\n\r\n[Notes]\r\nNotes=2\r\n"
                   "n1d=12/14/2026\r\nn1=4869\r\nn2d=12/15/2026\r\nn2=4869\r\n" +
                       sampleIni().substr(sampleIni().find("[News]")));
    const Output full = status();
    EXPECT_EQ(full.code, 0);
    EXPECT_EQ(full.out, "Feed: http://feed.example/week.xml\n"
                        "Last accepted fetch: 12/14/2026 9:05:30 AM\nEvents cached: 5\n"
                        "Notes kept: 2\n");

    const Output binary = runBinary("--ini " + ini.string() + " status");
    EXPECT_EQ(binary.code, 0) << binary.err;
    // Only the first line is compared; the in-process run above already checked the rest.
    EXPECT_EQ(binary.out.substr(0, binary.out.find('\n')), "Feed: http://feed.example/week.xml");
    // An extra argument after status is a usage error, exit code 2.
    EXPECT_EQ(runBinary("status extra").code, 2);

    // The companion reads the user's formats as the window does, and names a fallback: the
    // C library's date for bi_VU names the month and ICU has no data for the language.
    const struct {
        const char* locale;
        const char* lastFetch;
        const char* dates;
    } locales[] = {
        {"nb_NO.UTF-8", "Last accepted fetch: 14.12.2026 kl. 09.05.30\n", nullptr},
        {"ja_JP.UTF-8", "Last accepted fetch: 2026年12月14日 09時05分30秒\n", nullptr},
        {"bi_VU.UTF-8", "Last accepted fetch: 12/14/2026 09:05:30 AM\n",
         "Dates: M/d/yyyy, the fallback: the locale bi_VU.UTF-8 has no numeric date of its "
         "own\n"},
    };
    // The file records how the date was written, and the fetch time is shown in the formats of the
    // locale that LC_ALL names.
    writeFile(ini, "[Config]\r\nLastUpdate=12/14/2026 9:05:30 AM\r\n"
                   "DateFormats=M/d/yyyy|h:mm:ss tt|AM|PM|12/14/2026 9:05:30 AM\r\n\r\n" +
                       sampleIni().substr(sampleIni().find("[News]")));
    for (const auto& l : locales) {
        SCOPED_TRACE(l.locale);
        const Output r =
            runBinary("--ini " + ini.string() + " status", {}, std::string("LC_ALL=") + l.locale);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(l.lastFetch), std::string::npos) << r.out;
        // A "Dates: " line appears only when the locale has no numeric date of its own, here only
        // for bi_VU.
        EXPECT_EQ(r.out.find("Dates: ") != std::string::npos, l.dates != nullptr) << r.out;
        if (l.dates) {
            EXPECT_NE(r.out.find(l.dates), std::string::npos) << r.out;
        }
    }

    // Lines the window could not read are counted, with where their copy goes.
    writeFile(ini, "[Notes]\r\nNotes=2\r\nn1d=not a day\r\nn1=4869\r\n[News]\r\nNews=1\r\n"
                   "n1=A|USD|x|3\r\n");
    const Output unread = status();
    EXPECT_EQ(unread.code, 0);
    // The message names the file as given but its copy by the canonical path, so the expected text
    // builds both.
    EXPECT_NE(unread.out.find("\n3 lines of " + ini.string() +
                              " could not be read; before a "
                              "save drops them, the file is copied to " +
                              fs::weakly_canonical(ini).string() + ".bak.\n"),
              std::string::npos)
        << unread.out;
    // A copy there already is never overwritten: the next goes after it, and each is listed.
    writeFile(fs::path(ini.string() + ".bak"), "earlier");
    const Output copied = status();
    // With .bak taken, the expected text runs from the ".bak.2" target straight into the line that
    // lists the earlier ".bak" copy.
    EXPECT_NE(copied.out.find("the file is copied to " + fs::weakly_canonical(ini).string() +
                              ".bak.2.\nCopy " + fs::weakly_canonical(ini).string() +
                              ".bak: the file as it was at "),
              std::string::npos)
        << copied.out;

    fs::remove(ini);
    fs::create_directory(ini);
    // A directory in the file's place makes status fail with exit code 1.
    EXPECT_EQ(status().code, 1);
}

TEST(CliCommandLine, VersionHelpAndUsageErrors) {
    const Output version = runBinary("--version");
    EXPECT_EQ(version.code, 0);
    // The version line is the binary's name, a space and kVersionText.
    EXPECT_EQ(version.out, std::string("pellory-cli ") + kVersionText + "\n");
    EXPECT_EQ(runBinary("--help").code, 0);
    // In order: no command, an unknown one, month 13, an unreadable --now, --ini without a value,
    // parse-feed without a source, and an argument too many. Each exits 2 with nothing on standard
    // output.
    for (const char* bad : {"", "frobnicate", "day 2026-13-01", "--now yesterday day", "--ini",
                            "parse-feed", "day 2026-01-01 extra"}) {
        const Output r = runBinary(bad);
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_EQ(r.out, "") << bad;
        // Every usage error is reported on the error stream behind the program's name.
        EXPECT_NE(r.err.find("pellory-cli: "), std::string::npos) << bad;
    }
}

namespace {

// Event i is at (i+1):30pm on 12-14-2026, all High USD. One All Day event follows, which the
// parse-feed test counts as skipped. Event 0 at 1:30pm is 1797206400 + 48600 = 1797255000.
std::string feedDocument(int events) {
    std::string doc = "<?xml version=\"1.0\"?>\n<weeklyevents>\n";
    for (int i = 0; i < events; ++i) {
        doc += "<event><title>Event " + std::to_string(i) +
               "</title><country>USD</country><date>12-14-2026</date><time>" +
               std::to_string(i + 1) + ":30pm</time><impact>High</impact></event>\n";
    }
    doc += "<event><title>Skipped</title><country>USD</country><date>12-14-2026</date>"
           "<time>All Day</time><impact>Low</impact></event>\n</weeklyevents>\n";
    return doc;
}

Output parseFeed(const std::string& source) {
    // The clock is fixed at 09:00 UTC on the events' day.
    const FixedClock clock(utcAt(2026, 12, 14, 9, 0));
    std::ostringstream out, err;
    const int code = cli::runParseFeed(source, clock, LocaleFormats::usLike(), out, err);
    return {code, out.str(), err.str()};
}

} // namespace

TEST(CliParseFeed, PrintsSettingsLinesAndSummary) {
    TempDir dir;
    writeFile(dir.folder() / "six.xml", feedDocument(6));
    writeFile(dir.folder() / "five.xml", feedDocument(5));
    // An unclosed document that cannot be parsed.
    writeFile(dir.folder() / "broken.xml", "<weeklyevents><event>");

    const Output six = parseFeed((dir.folder() / "six.xml").string());
    EXPECT_EQ(six.code, 0) << six.err;
    std::istringstream lines(six.out);
    std::string first;
    std::getline(lines, first);
    EXPECT_EQ(first, "Event 0|USD|1797255000|3"); // 2026-12-14 13:30 UTC
    // Six lines for six accepted events; the skipped All Day event prints none.
    EXPECT_EQ(std::count(six.out.begin(), six.out.end(), '\n'), 6);
    // The summary goes to the error stream, so standard output holds only the settings lines.
    EXPECT_EQ(six.err, "6 accepted, 1 skipped; the batch would be merged\n");

    const Output five = parseFeed((dir.folder() / "five.xml").string());
    EXPECT_EQ(five.code, 0);
    // Five accepted events are not enough: a batch of five or fewer is dropped rather than merged.
    EXPECT_EQ(five.err, "5 accepted, 1 skipped; the batch would be dropped (five or fewer)\n");

    // A malformed document and a file that does not exist both exit 1 with nothing on standard
    // output.
    for (const std::string& bad :
         {(dir.folder() / "broken.xml").string(), (dir.folder() / "missing.xml").string()}) {
        const Output r = parseFeed(bad);
        EXPECT_EQ(r.code, 1) << bad;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("pellory-cli: cannot"), std::string::npos) << r.err;
    }
}

namespace {

// A child process whose standard output we read; killed when the test ends, whatever happens.
class Child {
public:
    // Spawns argv[0] with its standard output on a pipe that the parent reads. If the pipe cannot
    // be made, nothing is spawned and readLine returns empty.
    explicit Child(std::vector<std::string> argv) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, the pipe's write end becomes descriptor 1 and its read end is closed.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> args;
        // The pointers lead into argv's strings and are only needed until posix_spawnp returns.
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        // posix_spawnp searches PATH for args[0], so "python3" needs no full path.
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its write end, so reads meet end of file once the child's copy is
        // gone. If the spawn failed, the first read already does.
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
    }
    // Stops the child and reaps it with waitpid before the pipe is closed.
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (out_)
            fclose(out_);
    }
    std::string readLine() {
        // A line longer than 511 bytes comes back in pieces, one per call.
        char line[512] = {};
        if (!out_ || !fgets(line, sizeof line, out_))
            return {};
        std::string s(line);
        // Strips the trailing CR and LF; a line of only "\n" becomes empty, because npos + 1 is 0.
        s.erase(s.find_last_not_of("\r\n") + 1);
        return s;
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

} // namespace

TEST(CliParseFeed, ReadsAFeedServedOverHttp) {
    // The sample server prints its URL first; it serves the generated week with CDATA and a
    // windows-1252 declaration.
    Child server({"python3", PELLORY_SAMPLE_FEED, "--port", "0"});
    const std::string url = server.readLine();
    // An empty line here means the server did not start or printed nothing.
    ASSERT_TRUE(url.starts_with("http://127.0.0.1:")) << url;

    const Output r = runBinary("parse-feed " + url);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("ECB President Speaks in Zürich – Frankfurt|EUR|"), std::string::npos)
        << "a windows-1252 title comes out as UTF-8";
    EXPECT_NE(r.out.find("Bank Holiday|JPY|"), std::string::npos);
    EXPECT_NE(r.err.find("skipped; the batch would be merged"), std::string::npos) << r.err;

    // Keeps the URL up to its last '/' and asks for a file the server does not have, which must
    // give exit 1 and the HTTP status.
    const Output missing = runBinary("parse-feed " + url.substr(0, url.rfind('/')) + "/none.xml");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("404"), std::string::npos) << missing.err;
}

namespace {

// Unix seconds worked out by hand from 2026-12-14 00:00 UTC = 1797206400.
std::string newsLine(int i, const char* title, const char* country, long long seconds, int impact) {
    // Builds one [News] line, e.g. newsLine(1, "A", "USD", 1797237000, 3) gives
    // "n1=A|USD|1797237000|3\r\n".
    return "n" + std::to_string(i) + "=" + title + "|" + country + "|" + std::to_string(seconds) +
           "|" + std::to_string(impact) + "\r\n";
}

std::string detailsLine(int i, const char* title, const char* country, long long seconds,
                        int impact, const char* forecast, const char* previous) {
    std::string line = newsLine(i, title, country, seconds, impact);
    // Drops the trailing CR LF so that forecast and previous extend the same line.
    line.resize(line.size() - 2);
    return line + "|" + forecast + "|" + previous + "\r\n";
}

// The week of Monday 2026-12-14 (ISO week 51), its neighbours, and details for two events.
std::string weekIni(int gmtOffset = 0, bool duplicateLine = false) {
    // Offsets from 1797206400, Monday 00:00 UTC: n3 +126000 = Tuesday 11:00; n4 +205200 =
    // Wednesday 09:00; n5 +603000 = Sunday 23:30; n6 +604800 = next Monday 00:00; n7 −60 = the
    // Sunday before at 23:59.
    std::string ini = "[Config]\r\nGMTOffset=" + std::to_string(gmtOffset) +
                      "\r\nCurrencies=USD,EUR\r\n\r\n[News]\r\nNews=8\r\n" +
                      newsLine(1, "Retail Sales", "USD", 1797237000, 3) +
                      newsLine(2, "Rate Decision", "EUR", 1797242400, 2) +
                      newsLine(3, "Tankan", "JPY", 1797332400, 3) +
                      newsLine(4, "PMI", "USD", 1797411600, 1) +
                      newsLine(5, "Sunday Speech", "EUR", 1797809400, 2) +
                      newsLine(6, "Next Week", "USD", 1797811200, 3) +
                      newsLine(7, "Last Week", "USD", 1797206340, 3);
    // n8 repeats n1 field for field, for the export test, which expects the event only once.
    if (duplicateLine)
        ini += newsLine(8, "Retail Sales", "USD", 1797237000, 3);
    // Details match their event by title, currency, time and impact; PMI has an empty forecast.
    return ini + "\r\n[Details]\r\nDetails=2\r\n" +
           detailsLine(1, "Retail Sales", "USD", 1797237000, 3, "0.4%", "0.1%") +
           detailsLine(2, "PMI", "USD", 1797411600, 1, "", "49.5") + "\r\n";
}

Output week(const fs::path& ini, LocalTime now, std::optional<Day> shown, bool json) {
    cli::DayOptions options;
    options.iniFile = ini.string();
    options.day = shown;
    options.json = json;
    return run(cli::runWeek, options, now);
}

} // namespace

TEST(CliWeek, ListsTheIsoWeekUnderDayHeadings) {
    TempDir dir;
    writeFile(dir.folder() / "Pellory.ini", weekIni());
    const LocalTime now = at(2026, 12, 14, 9, 0);
    // Any day of the week gives the same listing, Monday to Sunday.
    for (const Day shown : {dayAt(2026, 12, 14), dayAt(2026, 12, 17), dayAt(2026, 12, 20)}) {
        const Output r = week(dir.folder() / "Pellory.ini", now, shown, false);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "Monday 2026-12-14\n"
                         "-\t08:30\tUSD\tHigh\tRetail Sales\tForecast 0.4% \u00B7 Previous 0.1%\n"
                         "*\t10:00\tEUR\tMedium\tRate Decision\n"
                         "Wednesday 2026-12-16\n"
                         "-\t09:00\tUSD\tLow\tPMI\tPrevious 49.5\n"
                         "Sunday 2026-12-20\n"
                         "-\t23:30\tEUR\tMedium\tSunday Speech\n");
    }
    // A day of the next week lists that week: only Next Week, unmarked since it is not today.
    EXPECT_EQ(week(dir.folder() / "Pellory.ini", now, dayAt(2026, 12, 23), false).out,
              "Monday 2026-12-21\n-\t00:00\tUSD\tHigh\tNext Week\n");
    // A week before the cached ones has no news.
    EXPECT_EQ(week(dir.folder() / "Pellory.ini", now, dayAt(2026, 11, 30), false).out,
              "News is not available\n");
    // Week 51 of another year counts as this week; the file took no fetch and holds nothing
    // of it.
    EXPECT_EQ(week(dir.folder() / "Pellory.ini", now, dayAt(2025, 12, 17), false).out,
              "No news fetched yet\n");

    // The binary: the week of today by --now, and usage errors.
    const std::string ini = "--ini " + (dir.folder() / "Pellory.ini").string();
    // --now sets today to Monday 2026-12-21, so the binary lists that week.
    const Output binary = runBinary(ini + " --now '2026-12-21 12:00:00' week");
    EXPECT_EQ(binary.code, 0) << binary.err;
    EXPECT_EQ(binary.out, "Monday 2026-12-21\n*\t00:00\tUSD\tHigh\tNext Week\n");
    // In order: day 32, two dates, and an option that week does not take. Each exits 2.
    for (const char* bad : {"week 2026-12-32", "week 2026-12-14 2026-12-15", "week --ics"})
        EXPECT_EQ(runBinary(ini + " " + bad).code, 2) << bad;
}

TEST(CliJson, DayAndWeekParseBackFieldByField) {
    TempDir dir;
    writeFile(dir.folder() / "Pellory.ini", weekIni());
    const LocalTime now = at(2026, 12, 14, 9, 0);
    struct Expected {
        const char* date;
        const char* time;
        long long seconds; // Unix seconds, by hand
        const char* currency;
        const char* impact;
        const char* title;
        const char* forecast;
        const char* previous;
        bool next;
    };
    const Expected weekRows[] = {
        {"2026-12-14", "08:30", 1797237000, "USD", "High", "Retail Sales", "0.4%", "0.1%", false},
        {"2026-12-14", "10:00", 1797242400, "EUR", "Medium", "Rate Decision", "", "", true},
        {"2026-12-16", "09:00", 1797411600, "USD", "Low", "PMI", "", "49.5", false},
        {"2026-12-20", "23:30", 1797809400, "EUR", "Medium", "Sunday Speech", "", "", false},
    };
    const auto check = [](const std::string& out, const Expected* rows, std::size_t count) {
        const nlohmann::json doc = nlohmann::json::parse(out);
        ASSERT_TRUE(doc.is_array());
        ASSERT_EQ(doc.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(rows[i].title);
            const nlohmann::json& e = doc[i];
            // Exactly nine keys per event, so an added or missing field fails here.
            EXPECT_EQ(e.size(), 9u);
            EXPECT_EQ(e.at("date").get<std::string>(), rows[i].date);
            EXPECT_EQ(e.at("time").get<std::string>(), rows[i].time);
            EXPECT_EQ(e.at("timestamp").get<std::int64_t>(), rows[i].seconds);
            EXPECT_EQ(e.at("currency").get<std::string>(), rows[i].currency);
            EXPECT_EQ(e.at("impact").get<std::string>(), rows[i].impact);
            EXPECT_EQ(e.at("title").get<std::string>(), rows[i].title);
            EXPECT_EQ(e.at("forecast").get<std::string>(), rows[i].forecast);
            EXPECT_EQ(e.at("previous").get<std::string>(), rows[i].previous);
            EXPECT_EQ(e.at("next").get<bool>(), rows[i].next);
        }
    };
    // Friday 2026-12-18 stands for its whole week; JPY and the neighbouring weeks' events are left
    // out, which leaves four rows.
    const Output w = week(dir.folder() / "Pellory.ini", now, dayAt(2026, 12, 18), true);
    EXPECT_EQ(w.code, 0);
    check(w.out, weekRows, std::size(weekRows));

    const Output d = day(dir.folder() / "Pellory.ini", now, std::nullopt, true);
    EXPECT_EQ(d.code, 0);
    // With no day given, the day listing is today's, which is the first two rows of the week.
    check(d.out, weekRows, 2);

    // A day without shown events is an empty array, not a status text.
    const Output none = day(dir.folder() / "Pellory.ini", now, dayAt(2026, 12, 15), true);
    EXPECT_EQ(none.code, 0);
    // An empty day in JSON is an empty array and not a status text.
    EXPECT_EQ(nlohmann::json::parse(none.out), nlohmann::json::array());

    // --json stands before or after the date.
    const std::string ini =
        "--ini " + (dir.folder() / "Pellory.ini").string() + " --now '2026-12-14 09:00:00' ";
    // --json is accepted on either side of the date.
    for (const char* args : {"day --json 2026-12-14", "day 2026-12-14 --json"}) {
        const Output r = runBinary(ini + args);
        EXPECT_EQ(r.code, 0) << args << r.err;
        check(r.out, weekRows, 2);
    }
}

TEST(CliJson, ParseFeedGivesLocalTimesDetailsAndTheNextEvent) {
    // Berlin is an hour ahead of the feed's GMT in December.
    test::ZoneGuard zone("Europe/Berlin");
    std::string doc = "<weeklyevents>";
    for (int i = 0; i < 6; ++i)
        doc += "<event><title>Event " + std::to_string(i) +
               "</title><country>USD</country><date>12-14-2026</date><time>" +
               std::to_string(i + 8) + ":30</time><impact>Medium</impact>" +
               (i == 2 ? "<forecast>1.5%</forecast><previous>1.4%</previous>" : "") + "</event>";
    doc += "</weeklyevents>";
    TempDir dir;
    writeFile(dir.folder() / "feed.xml", doc);

    // 09:00 UTC is 10:00 in Berlin: event 0 at local 09:30 is past and event 1 at 10:30 is next.
    const FixedClock clock(utcAt(2026, 12, 14, 9, 0)); // local 10:00: between events 0 and 1
    std::ostringstream out, err;
    ASSERT_EQ(cli::runParseFeed((dir.folder() / "feed.xml").string(), clock,
                                LocaleFormats::usLike(), out, err, true),
              0)
        << err.str();
    const nlohmann::json events = nlohmann::json::parse(out.str());
    ASSERT_EQ(events.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const nlohmann::json& e = events[static_cast<std::size_t>(i)];
        char time[16];
        // Feed time (i+8):30 GMT shows as (i+9):30 in Berlin; i = 0 gives "09:30".
        std::snprintf(time, sizeof time, "%02d:30", i + 9);
        EXPECT_EQ(e.at("title").get<std::string>(), "Event " + std::to_string(i));
        EXPECT_EQ(e.at("date").get<std::string>(), "2026-12-14");
        EXPECT_EQ(e.at("time").get<std::string>(), time);
        // 2026-12-14 00:00 UTC is 1797206400.
        EXPECT_EQ(e.at("timestamp").get<std::int64_t>(), 1797206400 + (i + 8) * 3600 + 1800);
        EXPECT_EQ(e.at("impact").get<std::string>(), "Medium");
        EXPECT_EQ(e.at("forecast").get<std::string>(), i == 2 ? "1.5%" : "");
        EXPECT_EQ(e.at("previous").get<std::string>(), i == 2 ? "1.4%" : "");
        EXPECT_EQ(e.at("next").get<bool>(), i == 1);
    }
}

namespace {

// The fields of one VEVENT as the export test compares them; duration stays 0 when the event has
// none.
struct IcsEvent {
    std::string uid;
    std::string summary;
    std::string category;
    std::string description;
    std::int64_t start = 0;
    bool startUtc = false;
    bool stampUtc = false;
    int durationSeconds = 0;
};

// The document as a calendar program reads it, through libical's parser.
std::vector<IcsEvent> parseIcs(const std::string& text, int* errors = nullptr) {
    // The parsed tree is freed with icalcomponent_free on every return.
    std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> calendar(
        icalparser_parse_string(text.c_str()), icalcomponent_free);
    std::vector<IcsEvent> events;
    // Text that does not parse, or whose top component is not a VCALENDAR, gives no events and
    // leaves *errors untouched.
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT)
        return events;
    // Counts the error properties libical attached to the tree while parsing.
    if (errors != nullptr)
        *errors = icalcomponent_count_errors(calendar.get());
    for (icalcomponent* e =
             icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
         e != nullptr;
         e = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
        IcsEvent ev;
        ev.uid = icalcomponent_get_uid(e);
        ev.summary = icalcomponent_get_summary(e);
        const icaltimetype start = icalcomponent_get_dtstart(e);
        ev.startUtc = icaltime_is_utc(start);
        ev.start = static_cast<std::int64_t>(icaltime_as_timet(start));
        ev.stampUtc = icaltime_is_utc(icalcomponent_get_dtstamp(e));
        // Duration and categories are optional properties, so a missing one leaves the default.
        if (icalproperty* d = icalcomponent_get_first_property(e, ICAL_DURATION_PROPERTY))
            ev.durationSeconds = icaldurationtype_as_int(icalproperty_get_duration(d));
        if (icalproperty* c = icalcomponent_get_first_property(e, ICAL_CATEGORIES_PROPERTY))
            ev.category = icalproperty_get_categories(c);
        if (const char* description = icalcomponent_get_description(e))
            ev.description = description;
        events.push_back(ev);
    }
    return events;
}

// Empty from or to leave that end of the range open, as the second case in the range test shows.
Output exportIcs(const fs::path& ini, LocalTime now, std::optional<Day> from = {},
                 std::optional<Day> to = {}) {
    cli::ExportOptions options;
    options.iniFile = ini.string();
    options.from = from;
    options.to = to;
    return run(cli::runExportIcs, options, now);
}

} // namespace

TEST(CliExportIcs, CalendarReadsTheShownEventsInUtcWithStableUids) {
    TempDir dir;
    // Five hours ahead, with the first event written twice: times stay the feed's GMT, and the
    // event is exported once.
    writeFile(dir.folder() / "Pellory.ini", weekIni(5, true));
    const Output first = exportIcs(dir.folder() / "Pellory.ini", at(2026, 12, 14, 9, 0));
    ASSERT_EQ(first.code, 0) << first.err;
    int errors = -1;
    // errors starts at −1, so a document that never reached libical's count fails the check for 0.
    const std::vector<IcsEvent> events = parseIcs(first.out, &errors);
    EXPECT_EQ(errors, 0);
    struct Expected {
        long long seconds; // Unix seconds, by hand
        const char* summary;
        const char* category;
        const char* description;
    };
    // Not "Tankan" (JPY is not in the list); every other cached event, the next week's included.
    const Expected expected[] = {
        {1797206340, "USD Last Week", "High", ""},
        {1797237000, "USD Retail Sales", "High", "Forecast 0.4% \u00B7 Previous 0.1%"},
        {1797242400, "EUR Rate Decision", "Medium", ""},
        {1797411600, "USD PMI", "Low", "Previous 49.5"},
        {1797809400, "EUR Sunday Speech", "Medium", ""},
        {1797811200, "USD Next Week", "High", ""},
    };
    ASSERT_EQ(events.size(), std::size(expected));
    std::set<std::string> uids;
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(expected[i].summary);
        EXPECT_EQ(events[i].summary, expected[i].summary);
        EXPECT_TRUE(events[i].startUtc);
        EXPECT_TRUE(events[i].stampUtc);
        EXPECT_EQ(events[i].start, expected[i].seconds);
        // Each event is five minutes long: 300 seconds.
        EXPECT_EQ(events[i].durationSeconds, 300);
        EXPECT_EQ(events[i].category, expected[i].category);
        EXPECT_EQ(events[i].description, expected[i].description);
        uids.insert(events[i].uid);
    }
    // A set keeps one copy of each UID, so equal sizes mean no two events share one.
    EXPECT_EQ(uids.size(), events.size()) << "one UID per event";

    // Another run, another time of day, events in another order: the same UIDs.
    const Output second = exportIcs(dir.folder() / "Pellory.ini", at(2026, 12, 15, 17, 0));
    const std::vector<IcsEvent> again = parseIcs(second.out);
    ASSERT_EQ(again.size(), events.size());
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i].uid, events[i].uid);
    // An event that differs only in impact is another event with a UID of its own.
    std::string changed = weekIni(5);
    // The 13 characters are "|1797237000|3", the first occurrence being n1's news line. Only that
    // event's impact changes from 3 to 2.
    changed.replace(changed.find("|1797237000|3"), 13, "|1797237000|2");
    writeFile(dir.folder() / "changed.ini", changed);
    const std::vector<IcsEvent> other =
        parseIcs(exportIcs(dir.folder() / "changed.ini", at(2026, 12, 14, 9, 0)).out);
    ASSERT_EQ(other.size(), events.size());
    // Index 0 is Last Week, so index 1 is the changed Retail Sales and index 2 is the unchanged
    // Rate Decision.
    EXPECT_NE(other[1].uid, events[1].uid);
    EXPECT_EQ(other[2].uid, events[2].uid);
}

TEST(CliExportIcs, FromAndToAreLocalDaysAndOutputGoesToAFile) {
    TempDir dir;
    writeFile(dir.folder() / "Pellory.ini", weekIni());
    const auto summaries = [](const std::string& ics) {
        std::vector<std::string> out;
        for (const IcsEvent& e : parseIcs(ics))
            out.push_back(e.summary);
        return out;
    };
    const LocalTime now = at(2026, 12, 14, 9, 0);
    // Both ends are inclusive: Monday to Wednesday takes the two Monday events and Wednesday's
    // PMI.
    EXPECT_EQ(summaries(exportIcs(dir.folder() / "Pellory.ini", now, dayAt(2026, 12, 14),
                                  dayAt(2026, 12, 16))
                            .out),
              (std::vector<std::string>{"USD Retail Sales", "EUR Rate Decision", "USD PMI"}));
    // With no end, everything from Sunday on is exported, next Monday's event included.
    EXPECT_EQ(summaries(exportIcs(dir.folder() / "Pellory.ini", now, dayAt(2026, 12, 20)).out),
              (std::vector<std::string>{"EUR Sunday Speech", "USD Next Week"}));
    // Thursday to Saturday holds no events, giving a calendar with no VEVENT.
    EXPECT_TRUE(parseIcs(exportIcs(dir.folder() / "Pellory.ini", now, dayAt(2026, 12, 17),
                                   dayAt(2026, 12, 19))
                             .out)
                    .empty());

    const fs::path file = dir.folder() / "week.ics";
    const Output r =
        runBinary("--ini " + (dir.folder() / "Pellory.ini").string() +
                  " export --ics --from 2026-12-14 --to 2026-12-14 --output " + file.string());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::ifstream in(file, std::ios::binary);
    const std::string ics((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(summaries(ics), (std::vector<std::string>{"USD Retail Sales", "EUR Rate Decision"}));
    // The file starts with a CR LF line.
    EXPECT_TRUE(ics.starts_with("BEGIN:VCALENDAR\r\n")) << ics.substr(0, 40);

    // In order: no --ics, a day-first date, --json with --ics, an extra argument, and --output
    // without a path. Each exits 2.
    for (const char* bad : {"export", "export --ics --from 14-12-2026", "export --ics --json",
                            "export --ics extra", "export --ics --output"})
        EXPECT_EQ(runBinary(bad).code, 2) << bad;
}
