// pellory-cli: the day listing, the feed dump, and the process's exit codes.

#include "app/cli_commands.h"
#include "model/datetime.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace pellory;

namespace {

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "pellory-cli-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return combineDateTime(*encodeDate(y, mo, d), *encodeTime(h, mi, s, 0));
}

// Today, Monday 2026-12-14, has three shown events and one of a currency not in the list.
// 2026-12-14 00:00 UTC is 20801 days after 1970-01-01: 1797206400 Unix seconds.
std::string sampleIni() {
    return "[Config]\r\nGMTOffset=0\r\nCurrencies=USD,EUR\r\n\r\n[News]\r\nNews=5\r\n"
           "n1=Retail Sales|USD|1797237000|3\r\n"  // 08:30
           "n2=Rate Decision|EUR|1797242400|2\r\n" // 10:00
           "n3=Tankan|JPY|1797246000|3\r\n"        // 11:00
           "n4=Holiday|ALL|1797256800|4\r\n"       // 14:00
           "n5=PMI|USD|1797843600|1\r\n"           // 2026-12-21 09:00
           "\r\n";
}

struct Output {
    int code;
    std::string out;
    std::string err;
};

Output day(const fs::path& ini, TDateTime now, std::optional<TDateTime> shown = std::nullopt) {
    cli::DayOptions options;
    options.iniFile = ini.string();
    options.day = shown;
    const FixedClock clock(now);
    std::ostringstream out, err;
    const int code = cli::runDay(options, clock, LocaleFormats::usLike(), out, err);
    return {code, out.str(), err.str()};
}

Output runBinary(const std::string& args) {
    TempDir dir;
    const fs::path errFile = dir.path() / "err";
    const std::string command =
        std::string(PELLORY_CLI_BINARY) + " " + args + " 2>" + errFile.string();
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        out.append(buffer.data(), n);
    const int status = pclose(pipe.release());
    std::ifstream in(errFile);
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {WEXITSTATUS(status), out, err};
}

} // namespace

TEST(CliDay, ListsTodaysEventsAndMarksTheNextOne) {
    TempDir dir;
    writeFile(dir.path() / "Pellory.ini", sampleIni());
    const Output r = day(dir.path() / "Pellory.ini", at(2026, 12, 14, 9, 59, 59));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "-\t08:30\tUSD\tHigh\tRetail Sales\n"
                     "*\t10:00\tEUR\tMedium\tRate Decision\n"
                     "-\t14:00\tALL\tHoliday\tHoliday\n");
}

TEST(CliDay, StatusTextsForDaysWithoutShownEvents) {
    TempDir dir;
    writeFile(dir.path() / "Pellory.ini", sampleIni());
    const TDateTime now = at(2026, 12, 14, 12, 0);
    const struct {
        TDateTime shown;
        const char* text;
    } cases[] = {
        {at(2026, 12, 16), "No News\n"},                 // same week, nothing that day
        {at(2026, 12, 7), "News is not available\n"},    // an earlier week
        {at(2027, 1, 5), "News is not published yet\n"}, // a later week
        {at(2025, 12, 17), "No News\n"},                 // week 51 of another year
    };
    for (const auto& c : cases) {
        const Output r = day(dir.path() / "Pellory.ini", now, c.shown);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, c.text);
    }
    // A later day with events lists them unmarked: the mark is for today only.
    EXPECT_EQ(day(dir.path() / "Pellory.ini", now, at(2026, 12, 21)).out,
              "-\t09:00\tUSD\tLow\tPMI\n");
}

TEST(CliDay, MissingFileGivesDefaultsAndUnreadableFileFails) {
    TempDir dir;
    const Output missing = day(dir.path() / "Pellory.ini", at(2026, 12, 14, 9, 0));
    EXPECT_EQ(missing.code, 0);
    EXPECT_EQ(missing.out, "No News\n");
    EXPECT_FALSE(fs::exists(dir.path() / "Pellory.ini")) << "the companion never writes";

    fs::create_directory(dir.path() / "Pellory.ini");
    const Output unreadable = day(dir.path() / "Pellory.ini", at(2026, 12, 14, 9, 0));
    EXPECT_EQ(unreadable.code, 1);
    EXPECT_EQ(unreadable.out, "");
    EXPECT_NE(unreadable.err.find("Cannot open file"), std::string::npos) << unreadable.err;
}

TEST(CliDay, BinaryReadsIniAndNow) {
    TempDir dir;
    writeFile(dir.path() / "Pellory.ini", sampleIni());
    const Output r = runBinary("--ini " + (dir.path() / "Pellory.ini").string() +
                               " --now '2026-12-14 10:00:01' day");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "-\t08:30\tUSD\tHigh\tRetail Sales\n"
                     "-\t10:00\tEUR\tMedium\tRate Decision\n"
                     "*\t14:00\tALL\tHoliday\tHoliday\n");
}

TEST(CliCommandLine, VersionHelpAndUsageErrors) {
    const Output version = runBinary("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "pellory-cli 0.2b\n");
    EXPECT_EQ(runBinary("--help").code, 0);
    for (const char* bad : {"", "frobnicate", "day 2026-13-01", "--now yesterday day", "--ini",
                            "parse-feed", "day 2026-01-01 extra"}) {
        const Output r = runBinary(bad);
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_EQ(r.out, "") << bad;
        EXPECT_NE(r.err.find("pellory-cli: "), std::string::npos) << bad;
    }
}

namespace {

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
    const FixedClock clock(at(2026, 12, 14, 9, 0));
    std::ostringstream out, err;
    const int code = cli::runParseFeed(source, clock, LocaleFormats::usLike(), out, err);
    return {code, out.str(), err.str()};
}

} // namespace

TEST(CliParseFeed, PrintsSettingsLinesAndSummary) {
    TempDir dir;
    writeFile(dir.path() / "six.xml", feedDocument(6));
    writeFile(dir.path() / "five.xml", feedDocument(5));
    writeFile(dir.path() / "broken.xml", "<weeklyevents><event>");

    const Output six = parseFeed((dir.path() / "six.xml").string());
    EXPECT_EQ(six.code, 0) << six.err;
    std::istringstream lines(six.out);
    std::string first;
    std::getline(lines, first);
    EXPECT_EQ(first, "Event 0|USD|1797255000|3"); // 2026-12-14 13:30 UTC
    EXPECT_EQ(std::count(six.out.begin(), six.out.end(), '\n'), 6);
    EXPECT_EQ(six.err, "6 accepted, 1 skipped; the batch would be merged\n");

    const Output five = parseFeed((dir.path() / "five.xml").string());
    EXPECT_EQ(five.code, 0);
    EXPECT_EQ(five.err, "5 accepted, 1 skipped; the batch would be dropped (five or fewer)\n");

    for (const std::string& bad :
         {(dir.path() / "broken.xml").string(), (dir.path() / "missing.xml").string()}) {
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
    explicit Child(std::vector<std::string> argv) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (out_)
            fclose(out_);
    }
    std::string readLine() {
        char line[512] = {};
        if (!out_ || !fgets(line, sizeof line, out_))
            return {};
        std::string s(line);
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
    ASSERT_TRUE(url.starts_with("http://127.0.0.1:")) << url;

    const Output r = runBinary("parse-feed " + url);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("ECB President Speaks in Zürich – Frankfurt|EUR|"), std::string::npos)
        << "a windows-1252 title comes out as UTF-8";
    EXPECT_NE(r.out.find("Bank Holiday|JPY|"), std::string::npos);
    EXPECT_NE(r.err.find("skipped; the batch would be merged"), std::string::npos) << r.err;

    const Output missing = runBinary("parse-feed " + url.substr(0, url.rfind('/')) + "/none.xml");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("404"), std::string::npos) << missing.err;
}
