// pellory-cli and the conventions of command-line tools: options in both forms and anywhere,
// "--" and "-", usage errors that cannot drive a terminal, checked writes, status as JSON; and
// the shipped samples.

#include "app/cli/cli_commands.h"
#include "model/local_time.h"
#include "persistence/settings_file.h"
#include "run_command.h"
#include "temp_dir.h"
#include "test_dates.h"
#include "zone_guard.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace pellory;

namespace {

using test::at;
using test::TempDir;
using Output = test::CommandOutput;

// Opens in binary mode so the "\r\n" line ends of the settings text reach the file unchanged; the
// temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the next line of a test reads it.
void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Monday 2026-12-14: 08:30 and 10:00 UTC, and one on Wednesday.
const std::string kIni = "[Config]\r\nGMTOffset=0\r\nCurrencies=USD,EUR\r\n"
                         "LastUpdate=12/14/2026 9:35:30 AM\r\n\r\n[News]\r\nNews=3\r\n"
                         "n1=Retail Sales|USD|1797237000|3\r\n"
                         "n2=Rate Decision|EUR|1797242400|2\r\n"
                         "n3=PMI|USD|1797411600|1\r\n\r\n";

// Builds a feed of six USD events rated High on 12-14-2026 at 1:00am through 6:00am. Six is enough
// that both the text and JSON outputs have several records, so a write that fails partway is still
// caught.
std::string feedDocument() {
    std::string xml = "<weeklyevents>";
    for (int k = 0; k < 6; ++k)
        xml += "<event><title>Event " + std::to_string(k) +
               "</title><country>USD</country><date>12-14-2026</date><time>" +
               std::to_string(k + 1) + ":00am</time><impact>High</impact></event>";
    return xml + "</weeklyevents>";
}

// The whole companion in-process, as the binary runs it, with `input` as standard input.
Output runLine(const std::vector<std::string>& args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    // US-style formats are always passed here, so expected dates and times in these tests are
    // written in the month/day/year, 12-hour form.
    const int code = cli::runCommandLine(args, LocaleFormats::usLike(), in, out, err);
    return {code, out.str(), err.str()};
}

// Flags any C0 control byte except newline, and DEL (0x7F). A newline is allowed because every
// message ends with one. Bytes of 0x80 and above pass, so C1 characters are checked separately by
// their escaped form.
bool hasRawControl(const std::string& text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n') || u == 0x7F)
            return true;
    }
    return false;
}

// Wraps text in single quotes for the shell, turning each embedded quote into '\'' (close, escaped
// quote, reopen). For example, it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

TEST(CliConventions, OptionFormsPlacesAndTheEndOfOptions) {
    test::ZoneGuard zone("UTC");
    TempDir dir;
    const std::string ini = (dir.folder() / "Pellory.ini").string();
    writeFile(ini, kIni);
    const std::string equalsIni = (dir.folder() / "a=b.ini").string();
    writeFile(equalsIni, kIni);
    // At 09:59:59 the 08:30 event has passed and the 10:00 one is one second ahead, and the two
    // lines carry different marks. Wednesday's PMI is never listed for a Monday.
    const std::string monday = "-\t08:30\tUSD\tHigh\tRetail Sales\n"
                               "*\t10:00\tEUR\tMedium\tRate Decision\n";
    const std::string now = "2026-12-14 09:59:59";
    const struct {
        std::vector<std::string> args;
        int code;
        std::string out; // exactly, when the code is 0
        std::string errContains;
    } cases[] = {
        {{"--ini", ini, "--now", now, "day"}, 0, monday, ""},
        {{"--ini=" + ini, "--now=" + now, "day"}, 0, monday, ""},
        {{"day", "--now", now, "--ini=" + ini}, 0, monday, ""},
        {{"--ini", ini, "--now", now, "--", "day", "2026-12-14"}, 0, monday, ""},
        // Only the first "=" ends the name.
        {{"--ini=" + equalsIni, "--now=" + now, "day"}, 0, monday, ""},
        // The command's own options take both forms too.
        {{"--ini=" + ini, "--now=" + now, "export", "--ics", "--from=2026-12-16", "--to=2026-12-16",
          "--output=-"},
         0,
         "",
         ""},
        // After "--" nothing is an option, so "--json" is a date that does not parse.
        {{"--ini", ini, "day", "--", "--json"}, 2, "", "day wants YYYY-MM-DD, not \"--json\""},
        {{"--ini", ini, "--", "--now", now, "day"}, 2, "", "unknown command \"--now\""},
        {{"day", "--json=yes"}, 2, "", "--json takes no value"},
        {{"day", "--ini"}, 2, "", "--ini needs a value"},
        {{"--frobnicate", "day"}, 2, "", "unknown option \"--frobnicate\""},
        {{"--ini", ini, "export", "--ics", "--json"},
         2,
         "",
         "unknown option \"--json\" for export"},
        {{"--ini", ini, "export", "--ics", "--from=2026-12-15", "--to=2026-12-14"},
         2,
         "",
         "--from comes after --to"},
        {{"day", "--now="}, 2, "", "--now wants"},
    };
    // An empty errContains always matches, since find("") returns 0, so it imposes no check. A
    // successful case with an empty expected output instead checks for the Wednesday PMI event in
    // the ICS export, whose range is only 2026-12-16.
    for (const auto& c : cases) {
        std::string name;
        // The joined arguments label each failure, because every case runs through the same
        // assertions.
        for (const std::string& a : c.args)
            name += a + " ";
        const Output r = runLine(c.args);
        EXPECT_EQ(r.code, c.code) << name << r.err;
        if (c.code == 0 && !c.out.empty()) {
            EXPECT_EQ(r.out, c.out) << name;
        } else if (c.code == 0) {
            EXPECT_NE(r.out.find("SUMMARY:USD PMI"), std::string::npos) << name << r.out;
        } else {
            EXPECT_EQ(r.out, "") << name;
        }
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << name << r.err;
    }
}

TEST(CliConventions, ParseFeedReadsStandardInputForDash) {
    test::ZoneGuard zone("UTC");
    const Output r = runLine({"--now", "2026-12-14 00:30:00", "parse-feed", "-"}, feedDocument());
    EXPECT_EQ(r.code, 0) << r.err;
    // 1:00am on 12-14-2026 in UTC is 1797210000, which is 27000 seconds (7.5 hours) before the
    // 08:30 timestamp 1797237000 in kIni. High impact is written as 3.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Event 0|USD|1797210000|3");
    EXPECT_NE(r.err.find("6 accepted, 0 skipped; the batch would be merged"), std::string::npos)
        << r.err;
    const Output json = runLine({"parse-feed", "--json", "-"}, feedDocument());
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out).size(), 6u);
    // Not a document: the reason names standard input, not a file called "-".
    const Output broken = runLine({"parse-feed", "-"}, "<weeklyevents");
    EXPECT_EQ(broken.code, 1);
    EXPECT_NE(broken.err.find("cannot read standard input: "), std::string::npos) << broken.err;
}

TEST(CliConventions, ArgumentsInMessagesHaveTheirControlBytesEscaped) {
    TempDir dir;
    const std::string ini = (dir.folder() / "Pellory.ini").string();
    writeFile(ini, kIni);
    // An escape sequence that would colour or retitle the terminal, a bell, a tab, a DEL, C1.
    const std::string esc = "x\x1B]0;owned\x07y\t\x7F\xC2\x9B";
    // In the expected text each control byte appears as a backslash escape. The tab appears as \t,
    // and the two-byte C1 character appears as the single escape \x9B.
    const std::string shown = "x\\x1B]0;owned\\x07y\\t\\x7F\\x9B";
    const struct {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{esc}, 2},
        {{"--" + esc, "day"}, 2},
        {{"--now", esc, "day"}, 2},
        {{"day", esc}, 2},
        {{"--ini", ini, "export", "--ics", "--from", esc}, 2},
        {{"feed-url", esc}, 2},
        {{"--ini", (dir.folder() / esc).string(), "status"}, 1},
        {{"parse-feed", (dir.folder() / esc).string()}, 1},
        {{"--ini", ini, "export", "--ics", "--output", (dir.folder() / esc / "out.ics").string()},
         1},
    };
    // Code 2 marks a bad argument. Code 1 marks a path that cannot be opened or written because
    // the folder named by the escaped text does not exist. Either way, the argument must be echoed
    // only in escaped form.
    for (const auto& c : cases) {
        const Output r = runLine(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back();
        EXPECT_FALSE(hasRawControl(r.err)) << r.err;
        EXPECT_NE(r.err.find(shown), std::string::npos) << r.err;
    }
}

TEST(CliConventions, EveryPrintingCommandFailsWhenItsOutputCannotBeWritten) {
    // Every write to /dev/full fails with ENOSPC. Without that device the test cannot provoke a
    // failing write, so it is skipped rather than failed.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    writeFile(dir.folder() / "Pellory.ini", kIni);
    writeFile(dir.folder() / "feed.xml", feedDocument());
    const std::string feed = (dir.folder() / "feed.xml").string();
    const char* const commands[] = {
        "--help",
        "--version",
        "day",
        "day --json 2026-12-14",
        "week 2026-12-14",
        "week --json 2026-12-14",
        "status",
        "status --json",
        "feed-url",
        "parse-feed feed.xml",
        "parse-feed --json feed.xml",
        "parse-feed - < feed.xml",
        "export --ics",
        "export --ics --output -",
        "export --ics --output /dev/stdout",
        "fetch --json file://FEED",
    };
    for (const std::string command : commands) {
        std::string line = command;
        if (const auto at = line.find("FEED"); at != std::string::npos)
            line.replace(at, 4, feed);
        // The command runs in a shell so that ">/dev/full" and "< feed.xml" take effect. The
        // timeout stops a command that keeps retrying a failed write from hanging the suite. The
        // fixed --now keeps the output independent of the real clock.
        const Output r = test::runCommand(
            "timeout 10 " PELLORY_CLI_BINARY " --now '2026-12-14 09:00:00' " + line + " >/dev/full",
            dir.folder());
        EXPECT_EQ(r.code, 1) << command << ": " << r.err;
        // One line says what failed (parse-feed's summary may stand before it).
        std::size_t lines = 0;
        // Counts every occurrence of the program prefix, stepping one byte past each match, so a
        // second error line or a repeated report fails the check.
        for (std::size_t at = r.err.find("pellory-cli: "); at != std::string::npos;
             at = r.err.find("pellory-cli: ", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << command << ": " << r.err;
        // The error must end with the system's text for ENOSPC, showing that the real errno of the
        // failed write is reported.
        EXPECT_TRUE(r.err.ends_with(": No space left on device\n")) << command << ": " << r.err;
    }
    // The file of --output is checked as well.
    const Output output =
        test::runCommand(PELLORY_CLI_BINARY " export --ics --output /dev/full", dir.folder());
    EXPECT_EQ(output.code, 1);
    EXPECT_NE(output.err.find("cannot write /dev/full: No space left on device"), std::string::npos)
        << output.err;
    // And what reaches a good output still exits 0.
    EXPECT_EQ(test::runCommand(PELLORY_CLI_BINARY " --version >/dev/null").code, 0);
}

TEST(CliStatus, JsonGivesEachFactAndWhenTheNextFetchIsDue) {
    test::ZoneGuard zone("UTC");
    TempDir dir;
    const fs::path ini = dir.folder() / "Pellory.ini";
    // The clock is fixed at the UTC instant of the given local time; with the zone set to UTC the
    // two are the same. The final true asks runStatus for JSON.
    const auto status = [&ini](LocalTime now) {
        std::ostringstream out, err;
        const FixedClock clock(localToUtc(now));
        const int code =
            cli::runStatus(ini.string(), clock, LocaleFormats::usLike(), out, err, true);
        EXPECT_EQ(code, 0) << err.str();
        return nlohmann::json::parse(out.str());
    };
    const LocalTime now = at(2026, 12, 14, 9, 45);
    const long long nowSeconds = 1797241500; // 2026-12-14 09:45 UTC

    // An empty file gives the defaults: no fetch yet, so the next fetch is due at the current
    // moment.
    writeFile(ini, "");
    EXPECT_EQ(status(now), nlohmann::json::parse(R"({
        "feed": "http://localhost:8080/ffcal_week_this.xml", "feedIsDefault": true,
        "newsFetched": false, "lastFetch": null, "lastFetchTimestamp": null,
        "eventsCached": 0, "notesKept": 0,
        "unreadLines": 0, "copies": [],
        "nextFetchDue": "12/14/2026 9:45:00 AM", "nextFetchDueTimestamp": 1797241500})"));

    // Fetched at 9:35:30 with 15 minutes: due when more than 900 whole seconds have passed.
    writeFile(ini, "[Config]\r\nFeedURL=file:///srv/week.xml\r\n" + kIni.substr(10) +
                       "[Notes]\r\nNotes=1\r\nn1d=12/14/2026\r\nn1=4869\r\n");
    const nlohmann::json full = status(now);
    EXPECT_EQ(full["feed"], "file:///srv/week.xml");
    EXPECT_EQ(full["feedIsDefault"], false);
    EXPECT_EQ(full["newsFetched"], true);
    EXPECT_EQ(full["lastFetch"], "12/14/2026 9:35:30 AM");
    // The last fetch, 9:35:30, is 570 seconds before 9:45:00. Due is 901 seconds later, at
    // 9:50:31: the first whole second past the 15-minute interval.
    EXPECT_EQ(full["lastFetchTimestamp"], nowSeconds - 570);
    EXPECT_EQ(full["eventsCached"], 3);
    EXPECT_EQ(full["notesKept"], 1);
    EXPECT_EQ(full["nextFetchDue"], "12/14/2026 9:50:31 AM");
    EXPECT_EQ(full["nextFetchDueTimestamp"], nowSeconds - 570 + 901);
    // Overdue, or a fetch time ahead of now (a clock set back): due now.
    EXPECT_EQ(status(at(2026, 12, 14, 11, 0))["nextFetchDue"], "12/14/2026 11:00:00 AM");
    // At 9:00 the recorded fetch lies 35 minutes in the future, so the next fetch is due at 9:00
    // itself, 2700 seconds before 9:45.
    EXPECT_EQ(status(at(2026, 12, 14, 9, 0))["nextFetchDueTimestamp"], nowSeconds - 2700);

    // Lines that could not be read, and the copies kept beside the file.
    writeFile(ini, "[Notes]\r\nNotes=1\r\nn1d=not a day\r\nn1=4869\r\n");
    // A ".bak" file beside the settings file is reported as a copy, with its path and an integer
    // change time.
    writeFile(ini.string() + ".bak", "[Notes]\r\n");
    const nlohmann::json unread = status(now);
    // The one note whose day does not parse yields 2 unread lines.
    EXPECT_EQ(unread["unreadLines"], 2);
    ASSERT_EQ(unread["copies"].size(), 1u);
    EXPECT_EQ(unread["copies"][0]["path"], ini.string() + ".bak");
    EXPECT_TRUE(unread["copies"][0]["changedTimestamp"].is_number_integer());

    // The binary takes the flag; the text form stays as it was.
    const Output binary =
        test::runCommand(PELLORY_CLI_BINARY " --ini " + ini.string() + " status --json");
    ASSERT_EQ(binary.code, 0) << binary.err;
    EXPECT_EQ(nlohmann::json::parse(binary.out)["unreadLines"], 2);
}

TEST(Samples, TheSampleSettingsFileReadsWholeInEveryLocale) {
    // The window writes its date patterns into the file, so the note keeps its day and no line
    // is lost wherever the sample is opened.
    const LocaleFormats locales[] = {
        LocaleFormats::usLike(),
        LocaleFormats::germanLike(),
        LocaleFormats::fromPatterns("dd/MM/yyyy", "HH:mm:ss", "h:mm:ss tt", "am", "pm", "."),
    };
    // Each locale reads the same sample file. The third one is custom, with day-first dates and a
    // "." separator. The checks require that no line is left unread and that the single note keeps
    // 14 December.
    for (const LocaleFormats& formats : locales) {
        AppState state;
        state.settingsPath = PELLORY_SAMPLES_DIR "/Pellory.ini";
        ASSERT_EQ(loadSettings(state, formats), std::nullopt);
        EXPECT_EQ(state.unreadNoteLines + state.unreadEventLines, 0u);
        ASSERT_EQ(state.notesList.size(), 1u);
        EXPECT_EQ(state.notesList.begin()->date, test::dayAt(2026, 12, 14));
        EXPECT_EQ(state.newsList.size(), 30u);
        EXPECT_EQ(state.lastUpdate, at(2026, 12, 14, 9, 5, 30));
    }
}

TEST(Samples, SampleFeedSaysInOneLineThatItsPortIsTaken) {
    // The zeroed address has port 0, so bind lets the system choose a free loopback port. listen
    // makes the port busy, and getsockname then reads back the number that was chosen.
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));

    // The path is quoted in case it contains spaces or quotes. The timeout stops the run if the
    // sample feed starts serving instead of failing. The socket stays open until the run returns,
    // so the port remains taken throughout.
    const Output r =
        test::runCommand("timeout 20 " + shellQuoted(PELLORY_SAMPLE_FEED) + " --port " + port);
    ::close(taken);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    // The whole standard error is compared, so the message must be exactly one line and must name
    // the taken port.
    EXPECT_EQ(r.err, "sample-feed: port " + port +
                         " is taken; choose another with --port N (--port 0 picks a free one)\n");
}
