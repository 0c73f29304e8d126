#include "persistence/ini_dates.h"
#include "persistence/ini_store.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace pellory {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(IniStoreRead, TextRules) {
    // CR LF, CR and LF end lines; blanks and control bytes are trimmed; comments, blank lines
    // and lines before the first header are skipped; a line without "=" is found by no lookup.
    const IniStore ini = IniStore::fromText("orphan=1\r\n"
                                            "[ Config ]\r"
                                            "  ; comment=1\n"
                                            "\t Key1 =  spaced value \t\r\n"
                                            "\r\n"
                                            "no equals sign\n"
                                            "a=b=c\n"
                                            "Empty=\n"
                                            "[Other]\n"
                                            "x=1");
    EXPECT_FALSE(ini.valueExists("Config", "orphan"));
    EXPECT_FALSE(ini.valueExists("Config", "; comment"));
    EXPECT_EQ(ini.readString("Config", "Key1", "-"), "spaced value");
    EXPECT_EQ(ini.readString("Config", "a", "-"), "b=c");
    EXPECT_EQ(ini.readString("Config", "Empty", "-"), "");
    EXPECT_EQ(ini.readString("Config", "no equals sign", "-"), "-");
    EXPECT_EQ(ini.readString("Config", "Missing", "-"), "-");
    EXPECT_EQ(ini.readString("Other", "x", "-"), "1");
    std::vector<std::pair<std::string_view, std::string_view>> entries;
    ini.forEachEntryOfEveryCopy(
        "config", [&](std::size_t, auto name, auto value) { entries.emplace_back(name, value); });
    EXPECT_EQ(entries, (decltype(entries){{"Key1", "spaced value"}, {"a", "b=c"}, {"Empty", ""}}));
    EXPECT_EQ(ini.text(), "[Config]\r\nKey1=spaced value\r\nno equals sign\r\na=b=c\r\nEmpty=\r\n"
                          "\r\n[Other]\r\nx=1\r\n\r\n");
}

TEST(IniStoreRead, LinesOfEveryLengthSplitAtTheirFirstEqualsSign) {
    // The end and the first "=" must be found wherever they fall, a "=" past the line's end
    // must not count, and the last line may end the text.
    for (std::size_t nameSize = 1; nameSize < 40; nameSize += 3)
        for (std::size_t valueSize = 0; valueSize < 40; valueSize += 5)
            for (const char* eol : {"\r\n", "\r", "\n", ""}) {
                const std::string name(nameSize, 'k');
                const std::string value = std::string(valueSize, 'v') + "=x";
                const bool last = *eol == '\0';
                const std::string text =
                    "[S]\n" + name + "=" + value + eol +
                    (last ? "" : "plain" + std::string(nameSize, 'p') + "\n=z");
                SCOPED_TRACE(text);
                const IniStore ini = IniStore::fromText(text);
                EXPECT_EQ(ini.readString("S", name, "-"), value);
                EXPECT_EQ(ini.lineCount("S"), last ? 1u : 3u);
                EXPECT_EQ(ini.readString("S", "", "-"), last ? "-" : "z");
                EXPECT_EQ(ini.text(),
                          "[S]\r\n" + name + "=" + value + "\r\n" +
                              (last ? "" : "plain" + std::string(nameSize, 'p') + "\r\n=z\r\n") +
                              "\r\n");
            }
}

TEST(IniStoreRead, LastOccurrenceAndLetterCase) {
    const IniStore ini = IniStore::fromText("[Config]\nKey=first\nkey=second\nOnly=a\n"
                                            "[other]\nz=1\n"
                                            "[CONFIG]\nKEY=third\n");
    EXPECT_EQ(ini.readString("config", "kEy", "-"), "third");
    // The earlier section of the same name is hidden, not merged.
    EXPECT_EQ(ini.readString("Config", "Only", "-"), "-");
    EXPECT_TRUE(ini.sectionExists("OTHER"));
    // Only ASCII letters fold.
    const IniStore utf8 = IniStore::fromText("[\xC3\xA9]\nk=1\n");
    EXPECT_TRUE(utf8.sectionExists("\xC3\xA9"));
    EXPECT_FALSE(utf8.sectionExists("\xC3\x89"));
}

TEST(IniStoreRead, LargeSectionsFindTheLastOccurrenceToo) {
    // A large section finds the last occurrence of a name and replaces it where it stands.
    std::string text = "[Big]\n";
    for (int i = 0; i < 200; ++i)
        text += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    text += "KEY7=last\nraw line\n";
    IniStore ini = IniStore::fromText(text);
    EXPECT_EQ(ini.readString("big", "Key7", "-"), "last");
    EXPECT_EQ(ini.readInteger("BIG", "key199", 0), 199);
    EXPECT_FALSE(ini.valueExists("Big", "raw line"));
    EXPECT_FALSE(ini.valueExists("Big", "key200"));
    ini.writeString("Big", "Key7", "new");
    ini.writeString("Big", "key200", "added");
    EXPECT_EQ(ini.readString("Big", "key7", "-"), "new");
    EXPECT_EQ(ini.readString("Big", "KEY200", "-"), "added");
    const std::string out = ini.text();
    EXPECT_NE(out.find("key6=6\r\nkey7=7\r\n"), std::string::npos); // the first one stays
    EXPECT_TRUE(out.ends_with("Key7=new\r\nraw line\r\nkey200=added\r\n\r\n"));
}

TEST(IniStoreRead, ByteOrderMarkAndZeroByte) {
    EXPECT_EQ(IniStore::fromText("\xEF\xBB\xBF[Config]\r\nA=1\r\n").readInteger("Config", "A", 0),
              1);
    // Only at the very start.
    EXPECT_FALSE(IniStore::fromText("\n\xEF\xBB\xBF[Config]\nA=1\n").sectionExists("Config"));
    // A zero byte is a byte of its line, read as the blank a write-back gives it: trimmed at a
    // line's end, a blank inside it, and never the end of the file; the bytes read stay as
    // they were.
    const std::string withZero("[Config]\nA=1\nB=2\0\nT=a\0b\nC=3\n", 27);
    const IniStore ini = IniStore::fromText(withZero);
    EXPECT_EQ(ini.readInteger("Config", "B", 0), 2);
    EXPECT_EQ(ini.readString("Config", "T", ""), "a b");
    EXPECT_EQ(ini.readInteger("Config", "C", 0), 3);
    EXPECT_EQ(ini.sourceText(), withZero);
}

TEST(IniStoreWrite, ReplaceAppendEraseAndWriteBackForm) {
    IniStore ini = IniStore::fromText("; hand-edited\n[config]\nhighnews = 0\nX=1\n"
                                      "[Notes]\nn1=old\n[News]\nNews=0\n[notes]\nn1=last\n");
    ini.writeBool("Config", "HighNews", true);   // replaced where it stands, spelt as given
    ini.writeString("Config", "Currencies", ""); // appended to the section
    ini.writeInteger("Fresh", "Count", -12);     // a new section goes last
    ini.eraseSection("NOTES");                   // the last of the two
    EXPECT_EQ(ini.readString("Notes", "n1", "-"), "old");
    ini.eraseSection("Notes");
    ini.eraseSection("Missing");
    ini.writeString("Notes", "Notes", "1"); // comes back after the last section
    ini.writeString("Config", "Bad", "a\r\nb\0c");
    EXPECT_EQ(ini.text(), "[config]\r\nHighNews=1\r\nX=1\r\nCurrencies=\r\nBad=a  b\r\n\r\n"
                          "[News]\r\nNews=0\r\n\r\n"
                          "[Fresh]\r\nCount=-12\r\n\r\n"
                          "[Notes]\r\nNotes=1\r\n\r\n");
    EXPECT_EQ(IniStore().text(), "");
}

TEST(IniStoreWrite, AppendedEntriesWriteLikeStoredOnes) {
    // The same sections through the store's writes and through appended entries: the same file.
    TempDir dir;
    const std::string viaStore = dir.path() + "/store.ini";
    const std::string viaAppend = dir.path() + "/append.ini";
    IniStore stored = IniStore::fromText("[A]\r\nx=1\r\n", viaStore);
    IniStore appended = IniStore::fromText("[A]\r\nx=1\r\n", viaAppend);
    const auto both = [&](std::string_view section, std::string_view key, std::string_view value) {
        stored.writeString(section, key, value);
        appended.appendEntry(section, key, value);
    };
    for (const char* section : {"S", "T"})
        for (int k = 1; k <= 40; ++k) {
            const std::string key = "n" + std::to_string(k);
            both(section, key + "d", "v\r " + key);
            both(section, key, encodeHexBytes(key + "\n\xFF"));
        }
    // Long texts.
    both("Long", "note", encodeHexBytes(std::string(100000, '\x9C')));
    both("Long", "value", "a\rb" + std::string(150000, 'c') + "\nd");
    both("Empty", "", "");
    // Bytes to blank at every place of a word and past the last whole word.
    const std::string mixed("0123456\r89ab def\0hijklmn\nopqrstuvwxyz ", 38);
    for (std::size_t cut = 0; cut < mixed.size(); ++cut)
        both("Empty", "k" + std::to_string(cut), mixed.substr(cut));
    stored.updateFile();
    appended.updateFile();
    EXPECT_EQ(readFile(viaAppend), readFile(viaStore));
    EXPECT_EQ(decodeHexBytes(IniStore(viaAppend).readString("T", "n40", "")), "n40\n\xFF");
}

TEST(IniStoreWrite, EveryWrittenValueStaysWhateverItsSizeAndAfterAMove) {
    // Many values of growing size, some larger than any block of text the store sets aside at
    // once, each checked after all the others were written and the store was moved, and once
    // more after the file went to disk and came back (megabytes, read and written whole).
    TempDir dir;
    IniStore ini = IniStore::fromText("[Config]\r\nKept=1\r\n", dir.file("big.ini"));
    std::string expected = "[Config]\r\nKept=1\r\n\r\n[Big]\r\n";
    std::vector<std::string> values;
    for (std::size_t k = 0; k < 400; ++k) {
        const std::size_t size = k == 150 ? (3u << 20) : k * 37 % 9000;
        std::string value(size, static_cast<char>('a' + k % 26));
        if (!value.empty())
            value.back() = '\n'; // written as a blank
        const std::string key = "k" + std::to_string(k);
        if (k % 3 == 0)
            ini.writeString("Big", key, encodeHexBytes(value));
        else
            ini.writeString("Big", key, value);
        if (!value.empty() && k % 3 != 0)
            value.back() = ' ';
        values.push_back(k % 3 == 0 ? encodeHexBytes(value) : value);
        expected += key + "=" + values.back() + "\r\n";
    }
    expected += "\r\n";
    IniStore moved = std::move(ini);
    for (std::size_t k = 0; k < values.size(); ++k)
        ASSERT_EQ(moved.readString("Big", "k" + std::to_string(k), "-"), values[k]) << k;
    EXPECT_EQ(moved.text(), expected);
    moved.updateFile();
    EXPECT_EQ(readFile(dir.file("big.ini")), expected);
    // Read back, values lose the blanks at their ends, as any text read does.
    const IniStore reread(dir.file("big.ini"));
    EXPECT_EQ(reread.text(), IniStore::fromText(expected).text());
    EXPECT_EQ(reread.readString("Big", "k150", "-"), values[150]);
}

TEST(IniValueForms, Integers) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {
        {"2", 2},
        {"-1", -1},
        {"+7", 7},
        {"0", 0},
        {"0x0A", 10},
        {"0X0a", 10},
        {"$1F", 31},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"12abc", std::nullopt},
        {"1e3", std::nullopt},
        {"0x-1", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseIniInteger(c.text), c.value) << '"' << c.text << '"';

    EXPECT_EQ(parseIniInteger64("4102444800"), 4102444800);
    EXPECT_EQ(parseIniInteger64("-62135596800"), -62135596800);
    EXPECT_EQ(parseIniInteger64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(parseIniInteger64("9223372036854775808"), std::nullopt);
    EXPECT_EQ(parseIniInteger64("$FFFFFFFFFFFFFFFF"), -1);

    // Defaults: missing key, unreadable value; booleans are integers with 0 as false.
    const IniStore ini = IniStore::fromText("[C]\nA=0x0A\nB=abc\nT=2\nM=-1\nF=0\nE=\n");
    EXPECT_EQ(ini.readInteger("C", "A", 2), 10);
    EXPECT_EQ(ini.readInteger("C", "B", 2), 2);
    EXPECT_EQ(ini.readInteger("C", "Z", 3), 3);
    EXPECT_TRUE(ini.readBool("C", "T", false));
    EXPECT_TRUE(ini.readBool("C", "M", false));
    EXPECT_FALSE(ini.readBool("C", "F", true));
    EXPECT_TRUE(ini.readBool("C", "E", true));
    EXPECT_FALSE(ini.readBool("C", "E", false));
    EXPECT_EQ(parseIniInteger64(ini.find("C", "A").value_or("")), 10);
}

TEST(IniValueForms, Bytes) {
    EXPECT_EQ(encodeHexBytes("Hi\r\nthere"), "48690D0A7468657265");
    EXPECT_EQ(encodeHexBytes(std::string("\x00\xFF", 2)), "00FF");
    EXPECT_EQ(encodeHexBytes(""), "");
    struct Case {
        const char* hex;
        std::string bytes;
    };
    const Case cases[] = {
        {"48690D0A7468657265", "Hi\r\nthere"},
        {"48690d0a7468657265", "Hi\r\nthere"},
        {"486", "H"},    // an odd last digit is ignored
        {"48zz69", "H"}, // decoding stops at the first bad pair
        {"", ""},
        {"00ff", std::string("\x00\xFF", 2)},
        // A bad pair anywhere in a long text still stops there.
        {"4142434445464748494A4B4C4D4E4F50515253545556575859", "ABCDEFGHIJKLMNOPQRSTUVWXY"},
        {"4142434445464748494A4B4C4D4E4F5051525354555657G859", "ABCDEFGHIJKLMNOPQRSTUVW"},
        {"4142434445464748494A4B4C4D4E4F50515253545556575859/0", "ABCDEFGHIJKLMNOPQRSTUVWXY"},
        {"41424344454647484:4A4B4C4D4E4F505152535455565758", "ABCDEFGH"},
        {"41424344454647484@4A4B4C4D4E4F505152535455565758", "ABCDEFGH"},
        {"41424344454647484`4A4B4C4D4E4F505152535455565758", "ABCDEFGH"},
        {"41424344454647484g4A4B4C4D4E4F505152535455565758", "ABCDEFGH"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeHexBytes(c.hex), c.bytes) << c.hex;
    // Every byte, upper-case digits, in the long runs and in the tail after them.
    std::string every;
    std::string everyHex;
    for (int b = 0; b < 256; ++b) {
        every += static_cast<char>(b);
        everyHex += "0123456789ABCDEF"[b >> 4];
        everyHex += "0123456789ABCDEF"[b & 15];
    }
    for (const std::size_t size : {256u, 255u, 17u, 15u})
        EXPECT_EQ(encodeHexBytes(every.substr(256 - size)), everyHex.substr(512 - 2 * size));
    EXPECT_EQ(decodeHexBytes(encodeHexBytes(every)), every);

    IniStore ini;
    ini.writeString("Notes", "n1", encodeHexBytes("Hi\r\nthere"));
    EXPECT_EQ(ini.readString("Notes", "n1", ""), "48690D0A7468657265");
    EXPECT_EQ(decodeHexBytes(ini.readString("Notes", "n1", "")), "Hi\r\nthere");
    EXPECT_EQ(decodeHexBytes(ini.readString("Notes", "n2", "")), "");
}

TEST(IniValueForms, DatesThroughTheLocaleFormats) {
    const LocaleFormats us = LocaleFormats::usLike();
    const LocaleFormats de = LocaleFormats::germanLike();
    const Day day = *encodeDate(2024, 3, 14);
    const LocalTime when = LocalTime{day} + *encodeTime(21, 5, 7, 0);
    const Day seventh = kDayZero + std::chrono::days{7};

    IniStore ini;
    writeDate(ini, "S", "Day", day, us);
    writeDateTime(ini, "S", "When", when, us);
    writeDateTime(ini, "S", "Midnight", day, us);
    writeDate(ini, "S", "DayDe", day, de);
    writeDateTime(ini, "S", "WhenDe", when, de);
    EXPECT_EQ(ini.readString("S", "Day", ""), "3/14/2024");
    EXPECT_EQ(ini.readString("S", "When", ""), "3/14/2024 9:05:07 PM");
    EXPECT_EQ(ini.readString("S", "Midnight", ""), "3/14/2024");
    EXPECT_EQ(ini.readString("S", "DayDe", ""), "14.03.2024");
    EXPECT_EQ(ini.readString("S", "WhenDe", ""), "14.03.2024 21:05:07");

    EXPECT_EQ(readDate(ini, "S", "Day", kDayZero, us), day);
    EXPECT_EQ(readDateTime(ini, "S", "When", kTimeZero, us), when);
    EXPECT_EQ(readDateTime(ini, "S", "Midnight", kTimeZero, us), day);
    EXPECT_EQ(readDate(ini, "S", "DayDe", kDayZero, de), day);
    EXPECT_EQ(readDateTime(ini, "S", "WhenDe", kTimeZero, de), when);
    // Another locale's text, an empty value or a missing key give the default.
    EXPECT_EQ(readDate(ini, "S", "DayDe", seventh, us), seventh);
    ini.writeString("S", "Empty", "");
    EXPECT_EQ(readDateTime(ini, "S", "Empty", LocalTime{seventh}, us), seventh);
    EXPECT_EQ(readDate(ini, "S", "Missing", seventh, us), seventh);
}

TEST(IniStoreFile, MissingUnreadableAndWrittenBack) {
    TempDir dir;
    EXPECT_EQ(IniStore(dir.file("none.ini")).text(), "");
    EXPECT_EQ(IniStore(dir.file("no-dir/none.ini")).text(), "");

    const std::string folder = dir.file("folder.ini");
    ::mkdir(folder.c_str(), 0755);
    try {
        IniStore ini(folder);
        FAIL() << "a directory must not read as a settings file";
    } catch (const IniFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + folder + "\". Is a directory");
    }

    const std::string path = dir.file("a.ini");
    writeFile(path, "x\n[A]\r\nk = v\n; c\n");
    IniStore ini(path);
    ini.writeString("A", "n", "1");
    ini.updateFile();
    EXPECT_EQ(readFile(path), "[A]\r\nk=v\r\nn=1\r\n\r\n");

    IniStore lost(dir.file("gone/a.ini"));
    lost.writeString("A", "k", "v");
    try {
        lost.updateFile();
        FAIL() << "a file in a missing directory cannot be created";
    } catch (const IniFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + dir.file("gone/a.ini") +
                                             "\". No such file or directory");
    }
}

TEST(IniStoreFile, PermissionsKeptAndSymlinkWrittenThrough) {
    TempDir dir;
    const std::string path = dir.file("a.ini");
    writeFile(path, "[A]\nk=1\n");
    ::chmod(path.c_str(), 0640);
    IniStore(path).updateFile();
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Read-only: replaced, and writable by its owner afterwards.
    ::chmod(path.c_str(), 0444);
    IniStore ro(path);
    ro.writeString("A", "k", "2");
    ro.updateFile();
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(readFile(path), "[A]\r\nk=2\r\n\r\n");

    // Through a chain of links, one of them relative: the links stay links.
    ::mkdir(dir.file("real").c_str(), 0755);
    const std::string real = dir.file("real/settings.ini");
    writeFile(real, "[A]\nk=1\n");
    ASSERT_EQ(::symlink("real/settings.ini", dir.file("mid.ini").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("mid.ini").c_str(), dir.file("link.ini").c_str()), 0);
    IniStore linked(dir.file("link.ini"));
    EXPECT_EQ(linked.readInteger("A", "k", 0), 1);
    linked.writeString("A", "k", "3");
    linked.updateFile();
    EXPECT_EQ(readFile(real), "[A]\r\nk=3\r\n\r\n");
    ASSERT_EQ(::lstat(dir.file("link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat(dir.file("mid.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A dangling link creates the file it names.
    ASSERT_EQ(::symlink("real/new.ini", dir.file("dangling.ini").c_str()), 0);
    IniStore fresh(dir.file("dangling.ini"));
    fresh.writeString("A", "k", "4");
    fresh.updateFile();
    EXPECT_EQ(readFile(dir.file("real/new.ini")), "[A]\r\nk=4\r\n\r\n");
}

// Counts every call that changes the disk; from step `failAt` on, calls fail with EIO: once
// (an error the writer must clean up after) or for good (a crash: nothing more reaches the
// disk, the clean-up included). Writes go out in small pieces to exercise partial writes.
class FaultyFileOps final : public FileOps {
public:
    FaultyFileOps(int failAt, bool crash) : failAt_(failAt), crash_(crash) {}
    int steps() const { return steps_; }
    bool failed() const { return failed_; }

    int open(const char* path, int flags, mode_t mode) override {
        return fault() ? -1 : FileOps::open(path, flags, mode);
    }
    ssize_t write(int fd, const void* data, size_t size) override {
        return fault() ? -1 : FileOps::write(fd, data, std::min<size_t>(size, 16));
    }
    int fsync(int fd) override { return fault() ? -1 : FileOps::fsync(fd); }
    int fchmod(int fd, mode_t mode) override { return fault() ? -1 : FileOps::fchmod(fd, mode); }
    int fchown(int fd, uid_t u, gid_t g) override {
        return fault() ? -1 : FileOps::fchown(fd, u, g);
    }
    int close(int fd) override {
        if (fault()) {
            FileOps::close(fd); // the descriptor is gone either way; only the result differs
            return -1;
        }
        return FileOps::close(fd);
    }
    int rename(const char* from, const char* to) override {
        return fault() ? -1 : FileOps::rename(from, to);
    }
    int unlink(const char* path) override { return fault() ? -1 : FileOps::unlink(path); }

private:
    bool fault() {
        ++steps_;
        const bool fails = crash_ ? steps_ >= failAt_ : steps_ == failAt_;
        if (fails) {
            failed_ = true;
            errno = EIO;
        }
        return fails;
    }
    int failAt_;
    bool crash_;
    int steps_ = 0;
    bool failed_ = false;
};

TEST(IniStoreFile, FailureAtEveryStepOfTheSaveLeavesTheOldFile) {
    for (const bool crash : {false, true}) {
        TempDir dir;
        const std::string path = dir.file("Pellory.ini");
        const std::string before = "[Config]\r\nHighNews=1\r\n\r\n";
        writeFile(path, before);
        ::chmod(path.c_str(), 0600);
        IniStore ini(path);
        ini.writeBool("Config", "HighNews", false);
        ini.writeString("Notes", "n1", std::string(100, 'A'));
        const std::string after = ini.text();

        bool renamed = false;
        int step = 1;
        for (;; ++step) {
            SCOPED_TRACE((crash ? "crash at step " : "failure at step ") + std::to_string(step));
            writeFile(path, before);
            FaultyFileOps ops(step, crash);
            std::optional<std::string> error;
            try {
                ini.updateFile(ops);
            } catch (const IniFileError& e) {
                error = e.what();
            }
            const std::string now = readFile(path);
            if (error) {
                EXPECT_FALSE(renamed) << "a failure after the rename must not be reported";
                EXPECT_EQ(now, before);
                EXPECT_EQ(*error, "Cannot create file \"" + path + "\". Input/output error");
            } else {
                // Only the directory sync can fail once the new file is in place.
                renamed = true;
                EXPECT_EQ(now, after);
            }
            if (!crash) {
                // An error leaves no temporary file behind.
                int files = 0;
                for ([[maybe_unused]] const auto& e :
                     std::filesystem::directory_iterator(dir.path()))
                    ++files;
                EXPECT_EQ(files, 1);
            }
            if (!ops.failed())
                break;
        }
        EXPECT_GT(step, 10); // open, permissions, several writes, fsync, close, rename, ...
        EXPECT_EQ(readFile(path), after);
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

} // namespace
} // namespace pellory
