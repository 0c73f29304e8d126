// The window's settings file is refused before it is read when it is no regular file, too big
// or in a wide encoding; the refusal makes the run leave it untouched at close.

#include "persistence/atomic_file.h"
#include "persistence/settings_check.h"
#include "persistence/settings_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pellory {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

const std::string kConfig = "[Config]\r\nUpdateInterval=1\r\n";

TEST(SettingsCheck, RefusedFilesAreNeitherReadNorOverwritten) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make; // makes the file at this path
        const char* reason;                           // empty: read as usual
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); },
         "It is not a regular file."},
        {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         "It is not a regular file."},
        {"over 256 MiB",
         [](const std::string& p) {
             writeFile(p, kConfig);
             fs::resize_file(p, kMaxSettingsFileBytes + 1);
         },
         "It is larger than 256 MiB."},
        {"UTF-16, little-endian",
         [](const std::string& p) { writeFile(p, std::string("\xFF\xFE[\0C\0", 6)); },
         "It is UTF-16 text"},
        {"UTF-16, big-endian",
         [](const std::string& p) { writeFile(p, std::string("\xFE\xFF\0[\0C", 6)); },
         "It is UTF-16 text"},
        {"UTF-32, little-endian",
         [](const std::string& p) { writeFile(p, std::string("\xFF\xFE\0\0[\0\0\0", 8)); },
         "It is UTF-32 text"},
        {"UTF-32, big-endian",
         [](const std::string& p) { writeFile(p, std::string("\0\0\xFE\xFF\0\0\0[", 8)); },
         "It is UTF-32 text"},
        {"UTF-8 with its mark",
         [](const std::string& p) { writeFile(p, "\xEF\xBB\xBF" + kConfig); }, ""},
        {"a short file", [](const std::string& p) { writeFile(p, "["); }, ""},
        {"no file yet", [](const std::string&) {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file(kIniName);
        c.make(path);
        const auto before = fs::symlink_status(path).type();
        const std::string bytes = fs::is_regular_file(fs::symlink_status(path))
                                      ? readFile(path).substr(0, 64)
                                      : std::string();
        AppState s;
        applyPathRule(s, dir.path());
        const auto error = loadSettings(s, LocaleFormats::usLike());
        if (*c.reason == '\0') {
            EXPECT_FALSE(error) << *error;
            EXPECT_FALSE(s.settingsUnreadable);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->rfind("Cannot open file \"" + path + "\". " + c.reason, 0), 0u) << *error;
        EXPECT_TRUE(s.settingsUnreadable);
        EXPECT_TRUE(saveSettings(s, LocaleFormats::usLike()));
        EXPECT_EQ(fs::symlink_status(path).type(), before);
        if (!bytes.empty()) {
            EXPECT_EQ(readFile(path).substr(0, 64), bytes);
        }
    }
}

TEST(SettingsCheck, ANamedFileMustExist) {
    TempDir dir;
    EXPECT_FALSE(settingsFileRefusal(dir.file("missing.ini"), false));
    const auto refused = settingsFileRefusal(dir.file("missing.ini"), true);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused,
              "Cannot open file \"" + dir.file("missing.ini") + "\". No such file or directory");
}

// The settings file's own link is written through, but in a folder all may write and that is
// sticky (like /tmp) only a link of this user or of the folder's owner is followed, as the
// kernel's fs.protected_symlinks does: another user's link there would aim our save at any
// file we may write. Such a link is refused at start, and a save replaces the link itself.
TEST(SettingsCheck, AnotherUsersLinkInASharedStickyFolderIsNotFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving links to other users needs root";
    constexpr uid_t kOther = 12345;
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a sticky folder all may write", 01777, 0, kOther, false},
        {"another user's link in a folder that is not sticky", 0777, 0, kOther, true},
        {"another user's link in a sticky folder only its group may write", 01770, 0, kOther, true},
        {"this user's link in a sticky folder", 01777, 0, 0, true},
        {"the folder owner's link", 01777, kOther, kOther, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        TempDir shared;
        const std::string victim = home.file("important.txt");
        writeFile(victim, kConfig);
        const std::string ini = shared.file("Pellory.ini");
        fs::create_symlink(victim, ini);
        ASSERT_EQ(::lchown(ini.c_str(), c.linkOwner, c.linkOwner), 0);
        ASSERT_EQ(::chown(shared.path().c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.path().c_str(), c.folderMode), 0);

        const auto refused = settingsFileRefusal(ini, false);
        EXPECT_EQ(!refused, c.followed) << refused.value_or("");
        AppState state;
        state.settingsPath = ini;
        loadSettings(state, LocaleFormats::usLike());
        EXPECT_EQ(state.settingsUnreadable, !c.followed);
        if (c.followed) {
            EXPECT_EQ(state.updateInterval, 1);
        }

        // A save that reaches the file anyway (planted after the start) replaces the link.
        ASSERT_FALSE(replaceFileAtomically(ini, "[Config]\r\n"));
        EXPECT_EQ(readFile(victim), c.followed ? "[Config]\r\n" : kConfig);
        EXPECT_EQ(fs::is_symlink(ini), c.followed);
        ::chmod(shared.path().c_str(), 0700);
    }
}

} // namespace
} // namespace pellory
