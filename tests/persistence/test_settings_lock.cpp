// One writer per settings file: the lock on its directory, who holds it, and whose lock counts.

#include "persistence/settings_lock.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace pellory {
namespace {

using test::TempDir;
using test::writeFile;

TEST(SettingsLock, OneHolderAtATimeNamedByTheSystem) {
    TempDir dir;
    const std::string ini = dir.file("Pellory.ini");
    SettingsLock first = SettingsLock::tryLock(ini);
    ASSERT_EQ(first.state(), SettingsLock::State::Held) << first.reason();

    // Another open of the directory is another lock, also in this process.
    SettingsLock second = SettingsLock::tryLock(ini);
    EXPECT_EQ(second.state(), SettingsLock::State::Busy);
    const auto holder = second.holder();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, ::getpid());
    EXPECT_EQ(holder->uid, ::geteuid());

    // A link to the file is the same file: its directory is the one locked.
    TempDir other;
    std::filesystem::create_symlink(ini, other.file("Pellory.ini"));
    EXPECT_EQ(SettingsLock::tryLock(other.file("Pellory.ini")).state(), SettingsLock::State::Busy);
    // Another directory is another file.
    EXPECT_EQ(SettingsLock::tryLock(other.file("Other.ini")).state(), SettingsLock::State::Held);

    // A wait ends as soon as the holder lets go.
    std::promise<void> waiting;
    auto released = std::async(std::launch::async, [&] {
        waiting.get_future().wait();
        first.release();
    });
    waiting.set_value();
    const SettingsLock waited = SettingsLock::lock(ini, std::chrono::seconds(30));
    EXPECT_EQ(waited.state(), SettingsLock::State::Held);
    EXPECT_FALSE(waited.holder());

    // A directory that cannot be opened cannot be locked; that is said, not hidden.
    const SettingsLock none = SettingsLock::tryLock(dir.file("missing/Pellory.ini"));
    EXPECT_EQ(none.state(), SettingsLock::State::Unsupported);
    EXPECT_NE(none.reason().find("missing"), std::string::npos);
}

TEST(SettingsLock, OnlyAUserWhoCouldSaveTheFileIsAWriter) {
    const uid_t me = ::geteuid();
    const uid_t stranger = me == 12345 ? 12346 : 12345;
    const gid_t myGroup = ::getegid();
    const gid_t otherGroup = myGroup == 54321 ? 54322 : 54321;
    struct Case {
        const char* what;
        mode_t dirMode;
        LockHolder user;
        bool canSave;
    };
    const Case cases[] = {
        {"the owner", 0755, {1, me, otherGroup, {}}, true},
        {"a stranger in a private directory", 0755, {1, stranger, otherGroup, {}}, false},
        {"a stranger in a directory all may write", 0777, {1, stranger, otherGroup, {}}, true},
        {"a member of the directory's group", 0770, {1, stranger, otherGroup, {myGroup}}, true},
        {"the group without write permission", 0750, {1, stranger, myGroup, {}}, false},
        {"a stranger in a sticky directory, the file not theirs",
         01777,
         {1, stranger, otherGroup, {}},
         false},
        {"the file's owner in a sticky directory", 01777, {1, me, otherGroup, {}}, true},
        {"root", 0700, {1, 0, 0, {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir.file("Pellory.ini"), "[Config]\r\n");
        ASSERT_EQ(::chmod(dir.path().c_str(), c.dirMode), 0);
        EXPECT_EQ(couldSaveSettings(c.user, dir.file("Pellory.ini")), c.canSave);
        ::chmod(dir.path().c_str(), 0700);
    }
}

} // namespace
} // namespace pellory
