// Nothing the user had is lost to a save: what a save would drop, or what changed outside since
// the program last read or wrote the file, is kept in a copy that no later save overwrites; a
// file that fails the start's checks at save time is left alone; the rescue copy is the whole
// file, replaced atomically.

#include "persistence/file_copies.h"
#include "persistence/rescue_file.h"
#include "persistence/settings_file.h"

#include "test_dates.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pellory {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

const LocaleFormats kUs = LocaleFormats::usLike();

using test::dayAt;

class FileCopies : public ::testing::Test {
protected:
    std::string path() const { return dir.file(kIniName); }
    AppState start() {
        AppState state;
        applyPathRule(state, dir.path());
        state.settingsLocked = true;
        EXPECT_EQ(loadSettings(state, kUs, formCheck), std::nullopt);
        return state;
    }
    AppState startOn(std::string_view content) {
        writeFile(path(), content);
        return start();
    }
    void save(AppState& state) { EXPECT_EQ(saveSettings(state, kUs), std::nullopt); }
    std::vector<std::string> copyTexts() const {
        std::vector<std::string> texts;
        for (const FileCopy& c : existingCopies(path()))
            texts.push_back(readFile(c.path));
        return texts;
    }
    // The file as an unchanged state saves it: no copy is due for it.
    std::string savedForm(std::string_view content) {
        AppState s = startOn(content);
        save(s);
        for (const FileCopy& c : existingCopies(path()))
            std::filesystem::remove(c.path);
        return readFile(path());
    }

    TempDir dir;
    FormCheck formCheck = FormCheck::atLoad;
};

// The window leaves the comparison with what a save writes until it has painted; a save that
// comes first settles it itself.
class FileCopiesEitherCheck : public FileCopies, public ::testing::WithParamInterface<FormCheck> {
protected:
    FileCopiesEitherCheck() { formCheck = GetParam(); }
};

const std::string kNotes = "[Notes]\r\nNotes=1\r\nn1d=3/14/2024\r\nn1=4869\r\n";

TEST_P(FileCopiesEitherCheck, EveryFileASaveWouldChangeIsKeptOnceAndNoCopyIsOverwritten) {
    std::mt19937 random(7);
    std::string noise(100 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"a line that cannot be read", kNotes + "n2d=no day\r\nn2=41\r\n"},
        {"another line that cannot be read", kNotes + "n3d=3/15/2024\r\n"},
        {"a comment and a line before the first section", "; mine\r\nloose\r\n" + kNotes},
        {"a note cut at a digit that is none", kNotes + "n2d=3/15/2024\r\nn2=41G2\r\n"},
        {"a note with an odd last digit", kNotes + "n2d=3/15/2024\r\nn2=414\r\n"},
        {"two notes for one day", kNotes + "n2d=3/14/2024\r\nn2=4F\r\n"},
        {"a Notes count that says less", "[Notes]\r\nNotes=0\r\nn1d=3/14/2024\r\nn1=4869\r\n"},
        {"100 KB of random bytes", noise},
    };
    std::vector<std::string> kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppState s = startOn(c.file);
        if (formCheck == FormCheck::atLoad) {
            EXPECT_FALSE(s.fileTextKept);
        }
        save(s);
        kept.push_back(c.file);
        // Each file is in a copy of its own, every earlier copy as it was.
        EXPECT_EQ(copyTexts(), kept);
        ASSERT_EQ(s.copiesMade.size(), 1u);
        EXPECT_EQ(s.copiesMade[0].path, existingCopies(path()).back().path);
        EXPECT_NE(unreadLinesText(s).find(s.copiesMade[0].path + " holds"), std::string::npos)
            << unreadLinesText(s);
        struct stat st {};
        ASSERT_EQ(::stat(s.copiesMade[0].path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The saved file is the program's own: the next run keeps no further copy.
        AppState again = start();
        EXPECT_TRUE(again.fileTextKept);
        save(again);
        EXPECT_EQ(copyTexts(), kept);
    }
    EXPECT_EQ(existingCopies(path()).back().path, path() + ".bak." + std::to_string(kept.size()));

    // The same bytes again make no second copy of them; a file a save gives back makes none.
    AppState s = startOn(cases[0].file);
    save(s);
    EXPECT_EQ(copyTexts(), kept);
    const std::string own = savedForm(kNotes);
    kept.clear();
    AppState plain = startOn(own);
    EXPECT_TRUE(plain.fileTextKept);
    save(plain);
    EXPECT_EQ(readFile(path()), own);
    EXPECT_TRUE(copyTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(AtLoadOrLater, FileCopiesEitherCheck,
                         ::testing::Values(FormCheck::atLoad, FormCheck::later));

TEST_F(FileCopies, ACheckLeftForLaterSettlesOnTheStateAsRead) {
    formCheck = FormCheck::later;
    AppState commented = startOn("; mine\r\n" + kNotes);
    EXPECT_TRUE(commented.fileFormOpen);
    checkFileForm(commented, kUs);
    EXPECT_FALSE(commented.fileFormOpen);
    EXPECT_FALSE(commented.fileTextKept);
    AppState own = startOn(savedForm(kNotes));
    checkFileForm(own, kUs);
    EXPECT_TRUE(own.fileTextKept);
}

TEST_F(FileCopies, ALinkPlantedUnderACopysNameIsNeverWrittenThrough) {
    const std::string victim = dir.file("victim");
    writeFile(victim, "precious");
    ASSERT_EQ(::symlink(victim.c_str(), (path() + ".bak").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), (path() + ".bak.2").c_str()), 0);
    const std::string file = kNotes + "stray line\r\n";
    AppState s = startOn(file);
    save(s);
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));
    ASSERT_EQ(s.copiesMade.size(), 1u);
    EXPECT_EQ(s.copiesMade[0].path, path() + ".bak.3");
    EXPECT_EQ(readFile(path() + ".bak.3"), file);
}

TEST_F(FileCopies, AHandEditWhileTheWindowRunsIsKeptInACopy) {
    AppState s = startOn(savedForm(kNotes));
    s.notesList.push_back({dayAt(2024, 3, 20), "mine"});
    save(s);
    // Edits from outside between two saves: a note, Currencies, a key of the user's own.
    std::string edited = readFile(path());
    edited.replace(edited.find("Currencies=USD"), 14, "Currencies=EUR");
    edited += "[Notes]\r\nmykey=1\r\nn9d=3/21/2024\r\nn9=4F75747369646521\r\n";
    writeFile(path(), edited);
    s.notesList.push_back({dayAt(2024, 3, 22), "later"});
    save(s);
    EXPECT_EQ(copyTexts(), std::vector<std::string>{edited});
    EXPECT_EQ(s.outsideChanges, 1u);
    EXPECT_NE(unreadLinesText(s).find("changed outside"), std::string::npos);
    // The window's state is in the file, and the next save finds nothing new outside.
    AppState back = start();
    ASSERT_EQ(back.notesList.size(), 3u);
    EXPECT_EQ(back.notesList[2].text, "later");
    save(s);
    EXPECT_EQ(copyTexts().size(), 1u);
    EXPECT_EQ(s.outsideChanges, 1u);
}

TEST_F(FileCopies, AFileThatFailsTheStartsChecksAtSaveTimeIsNotReplaced) {
    AppState s = startOn(kNotes);
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0); }},
        {"larger than 256 MiB",
         [&] {
             writeFile(path(), kNotes);
             ASSERT_EQ(::truncate(path().c_str(), 256ll * 1024 * 1024 + 1), 0);
         }},
        {"UTF-16 text", [&] { writeFile(path(), std::string("\xFF\xFE[\0C\0", 6)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path());
        c.plant();
        struct stat before {};
        ASSERT_EQ(::stat(path().c_str(), &before), 0);
        const auto error = saveSettings(s, kUs);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find("Cannot open file"), std::string::npos) << *error;
        struct stat after {};
        ASSERT_EQ(::stat(path().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_TRUE(existingCopies(path()).empty());
    }
}

TEST(NotesRead, CountedNotCut) {
    struct Case {
        const char* value;
        std::string text;
        std::size_t unread;
    };
    const Case cases[] = {
        {"4869", "Hi", 0},         {"4869a", "Hi", 1}, // an odd last digit
        {"48G9", "H", 1},          // a digit that is none: read as far as it goes
        {"48 69", "H", 1},         // a blank inside
        {"G869", "", 1},           // nothing readable: the day and text are one note lost
        {"48690d0a", "Hi\r\n", 0}, // either case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TempDir dir;
        writeFile(dir.file(kIniName),
                  std::string("[Notes]\r\nn1d=3/14/2024\r\nn1=") + c.value + "\r\n");
        AppState s;
        applyPathRule(s, dir.path());
        ASSERT_EQ(loadSettings(s, kUs), std::nullopt);
        if (c.text.empty()) {
            EXPECT_TRUE(s.notesList.empty());
            EXPECT_EQ(s.unreadNoteLines, 2u);
        } else {
            ASSERT_EQ(s.notesList.size(), 1u);
            EXPECT_EQ(s.notesList[0].text, c.text);
            EXPECT_EQ(s.unreadNoteLines, c.unread);
        }
    }
}

TEST(NotesRead, TheLaterNoteForADayTakesTheFirstPlaceAndTheEarlierIsCounted) {
    TempDir dir;
    writeFile(dir.file(kIniName),
              "[Notes]\r\nn1d=3/14/2024\r\nn1=41\r\nn2d=3/15/2024\r\nn2=42\r\n"
              "n3d=3/14/2024\r\nn3=43\r\n[Notes]\r\nn1d=3/14/2024\r\nn1=44\r\n");
    AppState s;
    applyPathRule(s, dir.path());
    ASSERT_EQ(loadSettings(s, kUs), std::nullopt);
    ASSERT_EQ(s.notesList.size(), 2u);
    EXPECT_EQ(s.notesList[0].text, "D");
    EXPECT_EQ(s.notesList[1].text, "B");
    EXPECT_EQ(s.replacedNotes, 2u);
    EXPECT_EQ(s.unreadNoteLines, 0u);
    EXPECT_FALSE(s.fileTextKept);
    EXPECT_NE(unreadLinesText(s).find("2 notes were replaced by a later note for the same day"),
              std::string::npos)
        << unreadLinesText(s);
}

// Writes of more than `bytes` fail with EFBIG while it lives, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(FileCopies, TheRescueCopyIsTheWholeFileAndIsReplacedAtomically) {
    AppState s = startOn("[Config]\r\nFeedURL=http://feed.example/x.xml\r\nGMTOffset=3\r\n"
                         "Mine=kept\r\n\r\n[Extra]\r\nk=v\r\n\r\n" +
                         kNotes);
    save(s);
    const std::string saved = readFile(path());
    s.notesList.push_back({dayAt(2024, 3, 20), "typed"});
    TempDir state;
    const RescuePlaces places{state.path(), "", ""};
    std::string why;
    const auto rescue = writeRescueFile(s, kUs, places, 1765000000, "", why);
    ASSERT_TRUE(rescue) << why;
    // The bytes the save would write: the settings file is neither read nor touched.
    std::filesystem::remove(path());
    const std::string expected = settingsText(s, kUs, saved);
    EXPECT_EQ(readFile(*rescue), expected);
    for (const char* kept : {"FeedURL=http://feed.example/x.xml", "GMTOffset=3", "Mine=kept",
                             "[Extra]", "n2=7479706564"})
        EXPECT_NE(expected.find(kept), std::string::npos) << kept;
    EXPECT_FALSE(std::filesystem::exists(path()));

    // A refresh that cannot be written leaves the previous copy whole and no other file.
    s.notesList.push_back({dayAt(2024, 3, 21), std::string(4096, 'x')});
    {
        FileSizeLimit full(expected.size() + 100);
        EXPECT_FALSE(writeRescueFile(s, kUs, places, 1765000001, *rescue, why));
    }
    EXPECT_EQ(readFile(*rescue), expected);
    const std::filesystem::path folder = std::filesystem::path(*rescue).parent_path();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
    // Refreshed for real, it is replaced by the new bytes.
    ASSERT_EQ(writeRescueFile(s, kUs, places, 1765000002, *rescue, why), rescue) << why;
    EXPECT_EQ(readFile(*rescue), settingsText(s, kUs, saved));
}

} // namespace
} // namespace pellory
