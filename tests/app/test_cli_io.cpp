// pellory-cli as a process: what it takes as its settings file, what its text output lets
// through to a terminal, where --output may write, and the calendar's years and ranges.

#include "persistence/settings_lock.h"
#include "run_command.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using pellory::test::TempDir;
using Output = pellory::test::CommandOutput;

// Reads the whole file as raw bytes; a missing file gives an empty string, because the stream
// simply fails to read.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode keeps CR LF pairs and NUL bytes exactly; the temporary stream is flushed and closed
// at the end of the statement, before any companion runs.
void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// The companion run by the shell in `cwd`; `timeout 5` ends a run that hangs with 124, so a
// case fails instead of blocking the suite.
Output runCli(const fs::path& cwd, const std::string& args) {
    // The binary's path is joined in as adjacent string literals and args is not quoted, so the
    // shell splits it and performs redirections such as 3>fd3.ics itself.
    return pellory::test::runCommand("timeout 5 " PELLORY_CLI_BINARY " " + args, cwd);
}

// 2026-12-14 06:00 UTC is 1797228000.
std::string iniWith(const std::string& newsLines, int count) {
    return "[Config]\r\nGMTOffset=0\r\nCurrencies=USD,EUR\r\n\r\n[News]\r\nNews=" +
           std::to_string(count) + "\r\n" + newsLines + "\r\n";
}

// One USD event of impact 3 at 06:00 UTC on 2026-12-14; the count 1 matches its single nN line,
// and impact 3 prints as "High" in the day output.
const std::string kWeek = iniWith("n1=Retail Sales|USD|1797228000|3\r\n", 1);

// symlink_status keeps a link that points at a FIFO from counting as one.
bool isFifo(const fs::path& p) {
    return fs::is_fifo(fs::symlink_status(p));
}

// Reads a FIFO on a thread of its own until its writer closes it. The read end is open before
// the companion starts, so its open for writing never waits; finish() comes in as a writer once,
// so the reader ends even when the companion never wrote.
class FifoReader {
public:
    // O_NONBLOCK lets the read end open with no writer present; if the open fails, fd_ is -1 and
    // the thread's loop ends at once.
    explicit FifoReader(const fs::path& path)
        : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        thread_ = std::thread([this] {
            std::array<char, 4096> buffer{};
            pollfd p{fd_, POLLIN, 0};
            // poll waits until a writer has come; read gives 0 once it has gone.
            while (fd_ >= 0 && ::poll(&p, 1, -1) >= 0) {
                const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
                // EAGAIN comes when nothing is buffered yet and EINTR when a signal interrupts, so
                // both go round again; end of file or any other error stops the loop.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                    break;
                if (n > 0)
                    text_.append(buffer.data(), static_cast<std::size_t>(n));
            }
        });
    }
    // Opening and closing a write end makes a writer come and go, so poll wakes and read sees end
    // of file even if the companion never opened the FIFO; fd_ is closed only after join, so the
    // thread never reads a closed descriptor, and a second call would join a finished thread and
    // throw.
    std::string finish() {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        thread_.join();
        ::close(fd_);
        return text_;
    }
    // A std::thread still joinable when destroyed ends the program, so a reader whose case stopped
    // early, for example on a failed ASSERT, is finished here.
    ~FifoReader() {
        if (thread_.joinable())
            finish();
    }

private:
    fs::path path_;
    // The read end, opened before the companion starts and kept open until after join.
    int fd_;
    std::string text_;
    std::thread thread_;
};

// One row of the table; an empty errContains skips the stderr search, and a null `after` skips the
// extra checks.
struct Case {
    const char* name;
    // Makes what the case needs in the directory and gives the companion's arguments.
    std::function<std::string(const fs::path&)> setup;
    // Expected exit status of the companion.
    int code;
    // Stdout exactly, unless `outContains` is set.
    std::string out;
    std::string outContains;
    std::string errContains;
    // What must be true of the files afterwards; may also look at stdout.
    std::function<void(const fs::path&, const Output&)> after;
};

TEST(CliInputOutput, SettingsFileOutputTargetsAndCalendarRanges) {
    const std::vector<Case> cases = {
        // The settings file named with --ini.
        {"--ini names a missing file", [](const fs::path&) { return "--ini Pelory.ini status"; }, 1,
         "", "", "Pelory.ini\". No such file or directory", nullptr},
        {"--ini names a UTF-16 file",
         [](const fs::path& d) {
             // The length is given because the bytes contain NULs, which would end a C string at
             // the first zero; all 18 bytes are written.
             writeFile(d / "wide.ini", std::string("\xFF\xFE[\0C\0o\0n\0f\0i\0g\0]\0", 18));
             return "--ini wide.ini status";
         },
         1, "", "", "wide.ini\". It is UTF-16 text", nullptr},
        {"--ini names a big-endian UTF-16 file",
         [](const fs::path& d) {
             writeFile(d / "wide.ini", std::string("\xFE\xFF\0[\0C", 6));
             return "--ini wide.ini status";
         },
         1, "", "", "It is UTF-16 text", nullptr},
        {"--ini names a UTF-32 file",
         [](const fs::path& d) {
             // Its first two bytes match the UTF-16 case, yet the expected message names UTF-32,
             // so the two zero bytes after them decide.
             writeFile(d / "wide.ini", std::string("\xFF\xFE\0\0[\0\0\0", 8));
             return "--ini wide.ini day";
         },
         1, "", "", "It is UTF-32 text", nullptr},
        {"--ini names a FIFO",
         [](const fs::path& d) {
             ::mkfifo((d / "fifo.ini").c_str(), 0600);
             // Nothing ever opens it for writing: a companion that opened it to read would block,
             // and timeout would end it with 124 instead of the expected 1.
             return "--ini fifo.ini status";
         },
         1, "", "", "fifo.ini\". It is not a regular file.",
         [](const fs::path& d, const Output&) { EXPECT_TRUE(isFifo(d / "fifo.ini")); }},
        {"--ini names /dev/zero", [](const fs::path&) { return "--ini /dev/zero week"; }, 1, "", "",
         "\"/dev/zero\". It is not a regular file.", nullptr},
        {"--ini names a directory",
         [](const fs::path& d) {
             // The expected text after the path is the system's error message for a directory.
             fs::create_directory(d / "dir.ini");
             return "--ini dir.ini status";
         },
         1, "", "", "dir.ini\". Is a directory", nullptr},
        {"--ini names a file over 256 MiB",
         [](const fs::path& d) {
             writeFile(d / "big.ini", kWeek);
             // One byte past the limit, 268435457 bytes; the file is padded with zero bytes after
             // kWeek.
             fs::resize_file(d / "big.ini", 256ull * 1024 * 1024 + 1);
             return "--ini big.ini status";
         },
         1, "", "", "big.ini\". It is larger than 256 MiB.", nullptr},
        {"without --ini a missing Pellory.ini is no file yet",
         [](const fs::path&) { return "status"; }, 0, "", "Events cached: 0\n", "",
         [](const fs::path& d, const Output&) { EXPECT_FALSE(fs::exists(d / "Pellory.ini")); }},

        // Text output never carries a control character raw.
        {"controls in a title, a currency and the details",
         [](const fs::path& d) {
             // The same title appears in [News] and in [Details], whose extra fields print as
             // Forecast and Previous; in the expected line ESC becomes \x1B, BEL \x07, tab \t, the
             // C1 byte 0x9B \x9B, DEL \x7F, and the literal text \x1B becomes \\x1B because
             // backslashes are doubled.
             writeFile(d / "Pellory.ini",
                       iniWith("n1=A\x1b]0;owned\x07 b\tc \xc2\x9b"
                               "2J d\xc2\x85\x7f \\x1B|USD|1797228000|3\r\n",
                               1) +
                           "[Details]\r\nDetails=1\r\nn1=A\x1b]0;owned\x07 b\tc \xc2\x9b"
                           "2J d\xc2\x85\x7f \\x1B|USD|1797228000|3|1\x1b%|2\r\n");
             // --now is one hour before the event, and day lists that single date.
             return "--now '2026-12-14 05:00:00' day 2026-12-14";
         },
         0,
         "*\t06:00\tUSD\tHigh\tA\\x1B]0;owned\\x07 b\\tc \\x9B2J d\\x85\\x7F \\\\x1B\t"
         "Forecast 1\\x1B% \xc2\xb7 Previous 2\n",
         "", "", nullptr},
        {"parse-feed's lines too: the five undefined windows-1252 bytes read as C1 controls",
         [](const fs::path& d) {
             writeFile(d / "feed.xml",
                       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><weeklyevents><event>"
                       "<title>A\x81 b\x9d \\ c</title><country>USD</country>"
                       "<date>12-14-2026</date><time>6:00am</time><impact>High</impact>"
                       "</event></weeklyevents>");
             // Stdout is one line, title|currency|timestamp|impact; the undefined bytes 0x81 and
             // 0x9D print as \x81 and \x9D, and the lone backslash is doubled.
             return "parse-feed feed.xml";
         },
         0, "A\\x81 b\\x9D \\\\ c|USD|1797228000|3\n", "", "1 accepted", nullptr},
        {"JSON keeps the same text exact",
         [](const fs::path& d) {
             writeFile(d / "Pellory.ini",
                       iniWith("n1=A\x1b[2J\tb\xc2\x9b|USD|1797228000|3\r\n", 1));
             return "--now '2026-12-14 05:00:00' day --json 2026-12-14";
         },
         0, "", "\"title\"", "",
         [](const fs::path&, const Output& r) {
             // Only `"title"` is searched in stdout, so the exact JSON is checked here: the title
             // holds the raw ESC, tab and C1 bytes, with no \x escaping.
             const auto events = nlohmann::json::parse(r.out);
             ASSERT_EQ(events.size(), 1u);
             EXPECT_EQ(events[0].at("title").get<std::string>(), "A\x1b[2J\tb\xc2\x9b");
         }},

        // Where --output may write.
        {"--output into a FIFO that another process reads",
         [](const fs::path& d) {
             // The case loop opens a reader on out.fifo before the companion runs and afterwards
             // checks both what it read and that out.fifo is still a FIFO.
             writeFile(d / "Pellory.ini", kWeek);
             ::mkfifo((d / "out.fifo").c_str(), 0600);
             return "export --ics --output out.fifo";
         },
         0, "", "", "1 events written to out.fifo", nullptr},
        {"--output into a character device",
         [](const fs::path& d) {
             writeFile(d / "Pellory.ini", kWeek);
             // A null device of the test's own: should it be replaced, nothing is lost.
             if (::mknod((d / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                 return std::string("export --ics --output /dev/null");
             // Writing goes through a link to the device; the after-check looks at the test's own
             // device only when mknod made it.
             fs::create_symlink(d / "null", d / "link-to-null");
             return std::string("export --ics --output link-to-null");
         },
         0, "", "", "1 events written to ",
         [](const fs::path& d, const Output&) {
             // /dev/null must still be a character device, so the companion did not put a regular
             // file in its place.
             EXPECT_TRUE(fs::is_character_file("/dev/null"));
             if (fs::exists(fs::symlink_status(d / "null"))) {
                 EXPECT_TRUE(fs::is_character_file(fs::symlink_status(d / "null")));
                 EXPECT_TRUE(fs::is_symlink(d / "link-to-null"));
             }
         }},
        {"--output /dev/stdout into a pipe",
         [](const fs::path& d) {
             // Stdout is the pipe runCommand reads, so the calendar arrives in r.out while the
             // count line still goes to stderr.
             writeFile(d / "Pellory.ini", kWeek);
             return "export --ics --output /dev/stdout";
         },
         0, "", "DTSTART:20261214T060000Z\r\n", "1 events written to /dev/stdout", nullptr},
        {"--output -",
         [](const fs::path& d) {
             writeFile(d / "Pellory.ini", kWeek);
             // "-" also writes the calendar to stdout; stderr is only held to the one-line rule.
             return "export --ics --output -";
         },
         0, "", "BEGIN:VCALENDAR\r\n", "", nullptr},
        {"--output /dev/fd/3, open on a file",
         [](const fs::path& d) {
             writeFile(d / "Pellory.ini", kWeek);
             // The shell opens descriptor 3 on fd3.ics, truncating it, before the companion
             // starts; the calendar must arrive through that descriptor.
             return "export --ics --output /dev/fd/3 3>fd3.ics";
         },
         0, "", "", "",
         [](const fs::path& d, const Output&) {
             EXPECT_NE(readAll(d / "fd3.ics").find("SUMMARY:USD Retail Sales"), std::string::npos);
         }},
        {"--output /dev/fd/N not open",
         [](const fs::path& d) {
             writeFile(d / "Pellory.ini", kWeek);
             // No redirection opens descriptor 7 in this case, so writing to /dev/fd/7 must fail
             // with exit 1 and name the path.
             return "export --ics --output /dev/fd/7";
         },
         1, "", "", "cannot write /dev/fd/7", nullptr},
        {"--output a directory",
         [](const fs::path& d) {
             writeFile(d / "Pellory.ini", kWeek);
             fs::create_directory(d / "out");
             return "export --ics --output out";
         },
         1, "", "", "cannot write out: it is a directory",
         [](const fs::path& d, const Output&) { EXPECT_TRUE(fs::is_directory(d / "out")); }},
        {"--output a socket",
         [](const fs::path& d) {
             writeFile(d / "Pellory.ini", kWeek);
             // bind leaves a socket file at d/sock after close, with nothing listening on it;
             // snprintf keeps the path within sun_path.
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (d / "sock").c_str());
             ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
             ::close(fd);
             return "export --ics --output sock";
         },
         1, "", "", "cannot write sock: it is not a file",
         [](const fs::path& d, const Output&) { EXPECT_TRUE(fs::is_socket(d / "sock")); }},
        // Never over the settings file, by any name.
        {"--output naming the settings file",
         [](const fs::path& d) {
             writeFile(d / "Pellory.ini", kWeek);
             // --ini and --output spell the same file differently, Pellory.ini and ./Pellory.ini.
             return "--ini Pellory.ini export --ics --output ./Pellory.ini";
         },
         1, "", "", "is the settings file",
         [](const fs::path& d, const Output&) { EXPECT_EQ(readAll(d / "Pellory.ini"), kWeek); }},
        {"--output a link to the settings file",
         [](const fs::path& d) {
             writeFile(d / "Pellory.ini", kWeek);
             fs::create_symlink(d / "Pellory.ini", d / "cal.ics");
             return "export --ics --output cal.ics";
         },
         1, "", "", "is the settings file",
         [](const fs::path& d, const Output&) { EXPECT_EQ(readAll(d / "Pellory.ini"), kWeek); }},
        {"--output /dev/fd/N open on the settings file",
         [](const fs::path& d) {
             writeFile(d / "Pellory.ini", kWeek);
             // 3>> opens in append mode, which does not truncate, so matching kWeek afterwards
             // shows nothing was written; 3> would have emptied the file before the run.
             return "export --ics --output /dev/fd/3 3>>Pellory.ini";
         },
         1, "", "", "is the settings file",
         [](const fs::path& d, const Output&) { EXPECT_EQ(readAll(d / "Pellory.ini"), kWeek); }},
        {"--output a link to a regular file replaces the file, not the link",
         [](const fs::path& d) {
             writeFile(d / "Pellory.ini", kWeek);
             writeFile(d / "cal.ics", "old");
             fs::create_symlink(d / "cal.ics", d / "link.ics");
             // The write follows link.ics to cal.ics, replacing "old", while link.ics stays a
             // link.
             return "export --ics --output link.ics";
         },
         0, "", "", "1 events written to link.ics",
         [](const fs::path& d, const Output&) {
             EXPECT_TRUE(fs::is_symlink(d / "link.ics"));
             EXPECT_TRUE(readAll(d / "cal.ics").starts_with("BEGIN:VCALENDAR\r\n"));
         }},

        // Years and ranges of the calendar.
        {"every year from 1 to 9999",
         [](const fs::path& d) {
             // The count 5 matches the five lines; Beyond is one second past Last.
             writeFile(d / "Pellory.ini",
                       iniWith("n1=First|USD|-62135596800|3\r\n"     // 0001-01-01 00:00:00
                               "n2=After 3000|USD|32503680000|3\r\n" // 3000-01-01 00:00:00
                               "n3=Far|USD|33000000000|3\r\n"        // 3015-09-24 10:40:00
                               "n4=Last|USD|253402300799|3\r\n"      // 9999-12-31 23:59:59
                               "n5=Beyond|USD|253402300800|3\r\n",   // 10000-01-01
                               5));
             return "export --ics";
         },
         0, "", "BEGIN:VCALENDAR", "",
         [](const fs::path&, const Output& r) {
             for (const char* start : {"DTSTART:00010101T000000Z", "DTSTART:30000101T000000Z",
                                       "DTSTART:30150924T104000Z", "DTSTART:99991231T235959Z"})
                 EXPECT_NE(r.out.find(start), std::string::npos) << start;
             // No date may come out with an all-zero year, month and day, and Beyond must be left
             // out rather than wrapped.
             EXPECT_EQ(r.out.find(":00000000T"), std::string::npos);
             EXPECT_EQ(r.out.find("Beyond"), std::string::npos);
         }},
        {"--from after --to is a usage error",
         [](const fs::path& d) {
             writeFile(d / "Pellory.ini", kWeek);
             writeFile(d / "cal.ics", "old");
             // A usage error exits 2, and cal.ics keeping "old" shows the check comes before any
             // write.
             return "export --ics --from 2026-12-15 --to 2026-12-14 --output cal.ics";
         },
         2, "", "", "--from comes after --to",
         [](const fs::path& d, const Output&) { EXPECT_EQ(readAll(d / "cal.ics"), "old"); }},
        {"a range without events",
         [](const fs::path& d) {
             writeFile(d / "Pellory.ini", kWeek);
             writeFile(d / "cal.ics", "old");
             // A valid range with no events exits 1 and leaves the old file, so no empty calendar
             // replaces it.
             return "export --ics --from 2026-12-15 --to 2026-12-16 --output cal.ics";
         },
         1, "", "", "no events between 2026-12-15 and 2026-12-16",
         [](const fs::path& d, const Output&) { EXPECT_EQ(readAll(d / "cal.ics"), "old"); }},
    };
    // Each case gets a fresh TempDir, so files made by one case never reach another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string args = c.setup(dir.folder());
        std::unique_ptr<FifoReader> reader;
        // The reader must be open before runCli, because opening a FIFO for writing without
        // O_NONBLOCK waits for a reader.
        if (isFifo(dir.folder() / "out.fifo"))
            reader = std::make_unique<FifoReader>(dir.folder() / "out.fifo");
        const Output r = runCli(dir.folder(), args);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.outContains.empty())
            EXPECT_EQ(r.out, c.out);
        else
            EXPECT_NE(r.out.find(c.outContains), std::string::npos) << r.out;
        if (!c.errContains.empty()) {
            EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
        }
        // Stderr must be empty or one line ending in its only newline: for "abc\n" (size 4) the
        // first '\n' is at 3 = size - 1, while a two-line message finds it earlier.
        EXPECT_EQ(r.err.find('\n'), r.err.empty() ? std::string::npos : r.err.size() - 1)
            << "one line: " << r.err;
        // The FIFO must have carried the calendar and still be a FIFO, not a regular file put in
        // its place.
        if (reader) {
            const std::string read = reader->finish();
            EXPECT_TRUE(read.starts_with("BEGIN:VCALENDAR\r\n")) << read;
            EXPECT_TRUE(isFifo(dir.folder() / "out.fifo"));
        }
        if (c.after)
            c.after(dir.folder(), r);
    }
}

TEST(CliFeedUrl, ChangesOnlyItsLineCreatesTheFileAndWaitsForNoWindow) {
    const std::string url = "https://feeds.example/ffcal_week_this.xml";
    // A file as a user may have it: notes in windows-1252, LF lines in one section, comments,
    // the section repeated (the last copy is the one read), and no line end at the very end.
    const std::string head =
        "; kept by hand\r\n[Config]\r\nFeedURL=http://old.example/a.xml\r\n\r\n"
        "[Notes]\r\nNotes=1\r\nn1d=46000\r\nn1=caf\xE9\r\n\r\n"
        "[Config]\nHighNews=1\n";
    // tail begins with "OnTop=0\n", which is 8 characters, so tail.substr(8) is everything after
    // that entry; the expected files put the added FeedURL line between the two.
    const std::string tail = "OnTop=0\n\n[News]\r\nNews=1\r\nn1=A|USD|1797228000|3";
    struct Case {
        const char* name;
        std::string before; // absent file when empty
        std::string args;
        int code;
        std::string out;
        std::string after; // the file afterwards; empty: no file
    };
    const std::vector<Case> cases = {
        {"prints the file's address", head + "FeedURL=file:///srv/w.xml\n" + tail,
         "--ini p.ini feed-url", 0, "file:///srv/w.xml\n",
         head + "FeedURL=file:///srv/w.xml\n" + tail},
        {"prints the default", head + tail, "--ini p.ini feed-url", 0,
         "http://localhost:8080/ffcal_week_this.xml (default)\n", head + tail},
        {"replaces the line that is read", head + "FeedURL = file:///srv/w.xml \n" + tail,
         "--ini p.ini feed-url " + url, 0, url + "\n", head + "FeedURL=" + url + "\n" + tail},
        {"adds the line after the section's last entry", head + tail, "--ini p.ini feed-url " + url,
         0, url + "\n", head + "OnTop=0\nFeedURL=" + url + "\n" + tail.substr(8)},
        {"--default removes it", head + "FeedURL=file:///srv/w.xml\n" + tail,
         "--ini p.ini feed-url --default", 0,
         "http://localhost:8080/ffcal_week_this.xml (default)\n", head + tail},
        {"a missing file named with --ini is created", "", "--ini p.ini feed-url " + url, 0,
         url + "\n", "[Config]\r\nFeedURL=" + url + "\r\n\r\n"},
        {"so is Pellory.ini of the current directory", "", "feed-url " + url, 0, url + "\n",
         "[Config]\r\nFeedURL=" + url + "\r\n\r\n"},
        {"a NUL byte before the section: the section the window reads gets the line",
         std::string("\0[Config]\r\nFeedURL=http://old/\r\n", 32), "--ini p.ini feed-url " + url, 0,
         url + "\n", std::string("\0[Config]\r\nFeedURL=", 19) + url + "\r\n"},
        {"another scheme is a usage error", head + tail, "--ini p.ini feed-url ftp://x/y.xml", 2,
         "", head + tail},
        {"so is an address with a line break", head + tail,
         "--ini p.ini feed-url \"$(printf 'http://x/\\r\\n[News]')\"", 2, "", head + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The file checked is p.ini when the args name it with --ini, otherwise Pellory.ini in the
        // working directory.
        const fs::path file =
            dir.folder() / (c.args.starts_with("--ini") ? "p.ini" : "Pellory.ini");
        // An empty `before` means no file exists when the companion runs.
        if (!c.before.empty())
            writeFile(file, c.before);
        const Output r = runCli(dir.folder(), c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
        if (c.after.empty()) {
            EXPECT_FALSE(fs::exists(file));
        } else {
            EXPECT_EQ(readAll(file), c.after);
        }
    }

    // While a holder of the file's lock takes no address (no window answers for it), nothing
    // is written; the path in the refusal is escaped like every other text.
    TempDir top;
    // The folder name carries an ESC byte, which the expected refusal shows as \x1B.
    const fs::path folder = top.folder() / "odd\x1b[31mname";
    fs::create_directory(folder);
    const fs::path file = folder / "Pellory.ini";
    writeFile(file, head + tail);
    {
        // The lock is held only inside this block; both set and --default must exit 1 and leave
        // the file byte for byte as written.
        const pellory::SettingsLock window = pellory::SettingsLock::tryLock(file.string());
        ASSERT_TRUE(window.held());
        for (const std::string& args : {"feed-url " + url, std::string("feed-url --default")}) {
            const Output r = runCli(folder, args);
            EXPECT_EQ(r.code, 1) << args;
            EXPECT_EQ(r.err, "pellory-cli: Pellory is running on " + top.folder().string() +
                                 "/odd\\x1B[31mname/Pellory.ini and does not take the address; "
                                 "close it first\n")
                << args;
            EXPECT_EQ(readAll(file), head + tail) << args;
        }
        // Reading it is fine meanwhile.
        EXPECT_EQ(runCli(folder, "feed-url").code, 0);
    }
    // Once `window` has gone out of scope, the same set succeeds and adds the line just as in the
    // table.
    const Output r = runCli(folder, "feed-url " + url);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readAll(file), head + "OnTop=0\nFeedURL=" + url + "\n" + tail.substr(8));
}

} // namespace
