// One writer per settings file: a lock file that only a process able to create files beside the
// settings file can publish, what counts as holding it, and what never stops a start.

#include "persistence/settings_lock.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellory {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// An open-file-description lock of `type` over the whole file, held while `fd` is open.
bool ofdLock(int fd, short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

TEST(SettingsLock, OneHolderAtATimeNamedByItsFile) {
    TempDir dir;
    const std::string ini = dir.file("Pellory.ini");
    SettingsLock first = SettingsLock::tryLock(ini);
    ASSERT_EQ(first.state(), SettingsLock::State::Held) << first.reason();
    EXPECT_EQ(first.path(), ini + ".lock");
    EXPECT_EQ(readFile(ini + ".lock"),
              std::to_string(::geteuid()) + " " + std::to_string(::getpid()) + "\n");

    // Another try is another open file description: busy, also in this process, and the
    // holder is named by the file's owner and text (open-file-description locks name no pid).
    const SettingsLock second = SettingsLock::tryLock(ini);
    EXPECT_EQ(second.state(), SettingsLock::State::Busy);
    ASSERT_TRUE(second.holder());
    EXPECT_EQ(second.holder()->pid, ::getpid());
    EXPECT_EQ(second.holder()->uid, ::geteuid());

    // A link to the file is the same file; another file in the folder is another lock.
    TempDir other;
    std::filesystem::create_symlink(ini, other.file("Pellory.ini"));
    EXPECT_EQ(SettingsLock::tryLock(other.file("Pellory.ini")).state(), SettingsLock::State::Busy);
    EXPECT_EQ(SettingsLock::tryLock(dir.file("Other.ini")).state(), SettingsLock::State::Held);

    // A wait ends as soon as the holder lets go; letting go removes the file.
    std::promise<void> waiting;
    auto released = std::async(std::launch::async, [&] {
        waiting.get_future().wait();
        first.release();
    });
    waiting.set_value();
    SettingsLock waited = SettingsLock::lock(ini, std::chrono::seconds(30));
    EXPECT_EQ(waited.state(), SettingsLock::State::Held);
    waited.release();
    EXPECT_FALSE(std::filesystem::exists(ini + ".lock"));

    // No lock file can be made in a folder that is not there: said, not hidden.
    const SettingsLock none = SettingsLock::tryLock(dir.file("missing/Pellory.ini"));
    EXPECT_EQ(none.state(), SettingsLock::State::Unsupported);
    EXPECT_NE(none.reason().find("lock file"), std::string::npos);
}

// Whatever lies at the lock file's name without a write lock on it is stale: the start takes
// the lock, and nothing the name pointed to is touched.
TEST(SettingsLock, NothingButAWriteLockStopsAStart) {
    TempDir dir;
    const std::string ini = dir.file("Pellory.ini");
    const std::string lockFile = ini + ".lock";
    const std::string victim = dir.file("victim.txt");
    struct Case {
        const char* what;
        std::function<void(Fd&)> plant; // may keep a descriptor open in the Fd
    };
    const Case cases[] = {
        {"the file of a holder killed with SIGKILL", [&](Fd&) { writeFile(lockFile, "0 1\n"); }},
        {"a read lock on it",
         [&](Fd& held) {
             writeFile(lockFile, "0 1\n");
             held.fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
             ASSERT_TRUE(ofdLock(held.fd, F_RDLCK));
         }},
        {"an exclusive flock on it",
         [&](Fd& held) {
             writeFile(lockFile, "0 1\n");
             held.fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
             ASSERT_EQ(::flock(held.fd, LOCK_EX), 0);
         }},
        {"a shared flock on the folder",
         [&](Fd& held) {
             held.fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             ASSERT_EQ(::flock(held.fd, LOCK_SH), 0);
         }},
        {"an exclusive flock on the folder",
         [&](Fd& held) {
             held.fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             ASSERT_EQ(::flock(held.fd, LOCK_EX), 0);
         }},
        {"a link to another file, write-locked",
         [&](Fd& held) {
             held.fd = ::open(victim.c_str(), O_RDWR | O_CLOEXEC);
             ASSERT_TRUE(ofdLock(held.fd, F_WRLCK));
             std::filesystem::create_symlink(victim, lockFile);
         }},
        {"a FIFO", [&](Fd&) { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0666), 0); }},
        {"a folder", [&](Fd&) { ASSERT_TRUE(std::filesystem::create_directory(lockFile)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(victim, "keep me");
        std::filesystem::remove_all(lockFile);
        Fd held;
        c.plant(held);
        SettingsLock lock = SettingsLock::tryLock(ini);
        EXPECT_EQ(lock.state(), SettingsLock::State::Held) << lock.reason();
        EXPECT_EQ(readFile(victim), "keep me");
        EXPECT_EQ(readFile(lockFile),
                  std::to_string(::geteuid()) + " " + std::to_string(::getpid()) + "\n");
        // Nothing is left beside it but the lock file and what the case made.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename();
            EXPECT_TRUE(name == "Pellory.ini.lock" || name == "victim.txt") << name;
        }
        lock.release();
    }
}

// In a sticky folder anyone may create files, but only the settings file's owner (or the
// folder's) may replace it: another user's lock there is no writer's. As root, the lock files
// of other users are made by giving them away.
TEST(SettingsLock, InAStickyFolderOnlyALockOfWhoMayReplaceTheFileIsHonoured) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to other users needs root";
    constexpr uid_t kOther = 12345, kOwner = 12346;
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t lockOwner;
        std::optional<uid_t> fileOwner; // none: no settings file yet
        SettingsLock::State expected;
    };
    const Case cases[] = {
        {"another user, the file not theirs", 01777, kOther, kOwner,
         SettingsLock::State::NotHonoured},
        {"the file's owner", 01777, kOwner, kOwner, SettingsLock::State::Busy},
        {"the folder's owner", 01777, 0, kOwner, SettingsLock::State::Busy},
        {"anyone, before there is a file", 01777, kOther, std::nullopt, SettingsLock::State::Busy},
        {"another user in a folder that is not sticky", 0777, kOther, kOwner,
         SettingsLock::State::Busy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), c.folderMode), 0);
        const std::string ini = dir.file("Pellory.ini");
        if (c.fileOwner) {
            writeFile(ini, "[Config]\r\n");
            ASSERT_EQ(::chown(ini.c_str(), *c.fileOwner, *c.fileOwner), 0);
        }
        writeFile(ini + ".lock", "12345 4242\n");
        ASSERT_EQ(::chown((ini + ".lock").c_str(), c.lockOwner, c.lockOwner), 0);
        Fd held{::open((ini + ".lock").c_str(), O_RDWR | O_CLOEXEC)};
        ASSERT_TRUE(ofdLock(held.fd, F_WRLCK));
        const SettingsLock lock = SettingsLock::tryLock(ini);
        EXPECT_EQ(lock.state(), c.expected);
        ASSERT_TRUE(lock.holder());
        EXPECT_EQ(lock.holder()->uid, c.lockOwner); // the owner, whatever the text claims
        EXPECT_EQ(lock.holder()->pid, 4242);
    }
}

} // namespace
} // namespace pellory
