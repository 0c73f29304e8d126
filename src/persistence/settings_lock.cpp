#include "persistence/settings_lock.h"

#include "persistence/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace pellory {

namespace {

constexpr int kNoFile = -1;

// An open-file-description lock over the whole file: it belongs to the descriptor, not to the
// process, so that two opens in one process exclude each other as two processes do, and it
// goes with the last descriptor.
struct flock wholeFile(short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;
    return l;
}

// Whether the open file carries a write lock. Asking for a read lock conflicts only with a
// write lock: read locks, of anyone, are no lock.
bool carriesWriteLock(int fd) {
    struct flock l = wholeFile(F_RDLCK);
    return ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What lies at the lock file's name now.
struct Found {
    enum Kind { none, held, stale } kind = none;
    struct stat st {};
    LockHolder holder;
};

Found inspect(const std::string& path) {
    Found found;
    // Without following a link or waiting on a FIFO: whatever is planted there is only looked
    // at, and anything that is not a locked regular file is stale.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return found;
        found.kind = Found::stale;
        ::lstat(path.c_str(), &found.st);
        return found;
    }
    found.kind = Found::stale;
    if (::fstat(fd, &found.st) == 0 && S_ISREG(found.st.st_mode) && carriesWriteLock(fd)) {
        found.kind = Found::held;
        // The owner is the kernel's word; the text only names the process for a message.
        found.holder.uid = found.st.st_uid;
        char text[64] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        if (n > 0) {
            const char* end = text + n;
            const char* space = std::find(static_cast<const char*>(text), end, ' ');
            long pid = 0;
            if (space != end && std::from_chars(space + 1, end, pid).ec == std::errc() && pid > 0)
                found.holder.pid = static_cast<pid_t>(pid);
        }
    }
    ::close(fd);
    return found;
}

// In a sticky folder anyone may create files but only the settings file's owner (or the
// folder's) may replace it: a lock file of anyone else names no writer.
bool honoured(const Found& found, const std::string& target) {
    struct stat dir;
    if (::stat(directoryOf(target).c_str(), &dir) != 0 || !(dir.st_mode & S_ISVTX))
        return true;
    const uid_t owner = found.st.st_uid;
    if (owner == 0 || owner == dir.st_uid)
        return true;
    struct stat file;
    if (::lstat(target.c_str(), &file) != 0)
        return true; // no file yet: whoever makes it will own it
    return file.st_uid == owner;
}

std::string randomSuffix() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string s = ".";
    for (int k = 0; k < 8; ++k)
        s += letters[random() % (sizeof letters - 1)];
    return s;
}

// A new lock file under a temporary name beside `path`, write-locked and holding "uid pid".
// On failure, the reason; the temporary file is gone again.
int makeLockedFile(const std::string& path, std::string& temp, std::string& why) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + randomSuffix();
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            why = "cannot create a lock file beside it (" + std::string(std::strerror(errno)) + ")";
            return kNoFile;
        }
    }
    if (fd < 0) {
        why = "cannot create a lock file beside it (" + std::string(std::strerror(EEXIST)) + ")";
        return kNoFile;
    }
    struct flock l = wholeFile(F_WRLCK);
    char text[48];
    const int length =
        std::snprintf(text, sizeof text, "%u %d\n", static_cast<unsigned>(::geteuid()),
                      static_cast<int>(::getpid()));
    // Readable by all, so that a later start can name the holder; writable by none but the
    // owner, so that nobody else can lock it.
    if (::fchmod(fd, 0644) != 0 || ::fcntl(fd, F_OFD_SETLK, &l) != 0 ||
        ::write(fd, text, static_cast<std::size_t>(length)) != length) {
        why = "cannot lock a file beside it (" + std::string(std::strerror(errno)) + ")";
        ::unlink(temp.c_str());
        ::close(fd);
        return kNoFile;
    }
    return fd;
}

} // namespace

std::string lockFileOf(const std::string& iniPath) {
    return resolveSymlinks(iniPath) + ".lock";
}

SettingsLock SettingsLock::tryLock(const std::string& iniPath) {
    SettingsLock lock;
    const std::string target = resolveSymlinks(iniPath);
    lock.path_ = target + ".lock";
    const std::string& path = lock.path_;
    // A few rounds: a start at the same moment may publish or replace a file between our steps.
    for (int round = 0; round < 20; ++round) {
        const Found found = inspect(path);
        if (found.kind == Found::held) {
            lock.holder_ = found.holder;
            lock.state_ = honoured(found, target) ? State::Busy : State::NotHonoured;
            return lock;
        }
        std::string temp;
        const int fd = makeLockedFile(path, temp, lock.reason_);
        if (fd == kNoFile) {
            lock.state_ = State::Unsupported;
            return lock;
        }
        const auto fail = [&](const std::string& why) {
            lock.reason_ = why + " (" + std::strerror(errno) + ")";
            lock.state_ = State::Unsupported;
            ::unlink(temp.c_str());
            ::close(fd);
            return std::move(lock);
        };
        if (found.kind == Found::none) {
            if (::link(temp.c_str(), path.c_str()) == 0) {
                ::unlink(temp.c_str());
                lock.fd_ = fd;
                lock.state_ = State::Held;
                return lock;
            }
            if (errno != EEXIST)
                return fail("cannot publish the lock file");
            ::unlink(temp.c_str());
            ::close(fd);
            continue;
        }
        // Stale: swap ours in, in one step, and look at what came out. Only the stale file may
        // go; a live lock published meanwhile is swapped back.
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
            const Found out = inspect(temp);
            if (out.kind == Found::held) {
                ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
                ::unlink(temp.c_str());
                ::close(fd);
                continue;
            }
            if (::unlink(temp.c_str()) != 0 && errno == EISDIR)
                ::rmdir(temp.c_str());
            lock.fd_ = fd;
            lock.state_ = State::Held;
            return lock;
        }
        if (errno != EINVAL && errno != ENOSYS)
            return fail("cannot replace the stale lock file " + path);
        // No exchange on this file system: remove the stale file if it is still the one seen.
        struct stat now;
        if (::lstat(path.c_str(), &now) == 0 && sameFile(now, found.st) &&
            ::unlink(path.c_str()) != 0)
            return fail("cannot remove the stale lock file " + path);
        ::unlink(temp.c_str());
        ::close(fd);
    }
    lock.state_ = State::Unsupported;
    lock.reason_ = "the lock file " + path + " keeps changing";
    return lock;
}

SettingsLock SettingsLock::lock(const std::string& iniPath, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        SettingsLock lock = tryLock(iniPath);
        if (lock.state() != State::Busy || std::chrono::steady_clock::now() >= until)
            return lock;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

SettingsLock::SettingsLock(SettingsLock&& other) noexcept {
    *this = std::move(other);
}

SettingsLock& SettingsLock::operator=(SettingsLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        state_ = other.state_;
        holder_ = other.holder_;
        reason_ = std::move(other.reason_);
        path_ = std::move(other.path_);
    }
    return *this;
}

SettingsLock::~SettingsLock() {
    release();
}

void SettingsLock::release() {
    if (fd_ < 0)
        return;
    // Still ours while the lock is held: nobody replaces a live lock file.
    struct stat mine, there;
    if (::fstat(fd_, &mine) == 0 && ::lstat(path_.c_str(), &there) == 0 && sameFile(mine, there))
        ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

} // namespace pellory
