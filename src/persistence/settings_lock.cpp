#include "persistence/settings_lock.h"

#include "persistence/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace pellory {

namespace {

// The ids of a running process from /proc/PID/status.
std::optional<LockHolder> processIds(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    if (!status)
        return std::nullopt;
    LockHolder h;
    h.pid = pid;
    bool uid = false, gid = false;
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        // Real, effective, saved, file system: the file system ids are the ones access uses.
        if (name == "Uid:" || name == "Gid:") {
            unsigned long ids[4] = {};
            for (unsigned long& id : ids)
                fields >> id;
            if (!fields)
                return std::nullopt;
            (name == "Uid:" ? h.uid : h.gid) = static_cast<uid_t>(ids[3]);
            (name == "Uid:" ? uid : gid) = true;
        } else if (name == "Groups:") {
            unsigned long g = 0;
            while (fields >> g)
                h.groups.push_back(static_cast<gid_t>(g));
        }
    }
    if (!uid || !gid)
        return std::nullopt;
    return h;
}

bool inGroup(const LockHolder& user, gid_t group) {
    if (user.gid == group)
        return true;
    for (const gid_t g : user.groups)
        if (g == group)
            return true;
    return false;
}

// The permission bits `want` (of rwx, as 4, 2, 1) that the class the user falls in has.
bool permits(const struct stat& st, const LockHolder& user, unsigned want) {
    unsigned bits = 0;
    if (st.st_uid == user.uid)
        bits = (st.st_mode >> 6) & 7;
    else if (inGroup(user, st.st_gid))
        bits = (st.st_mode >> 3) & 7;
    else
        bits = st.st_mode & 7;
    return (bits & want) == want;
}

} // namespace

SettingsLock SettingsLock::tryLock(const std::string& iniPath) {
    SettingsLock lock;
    lock.directory_ = directoryOf(resolveSymlinks(iniPath));
    lock.fd_ = ::open(lock.directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.fd_ < 0) {
        lock.reason_ = "cannot open " + lock.directory_ + ": " + std::strerror(errno);
        return lock;
    }
    while (::flock(lock.fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK) {
            lock.state_ = State::Busy;
        } else {
            lock.reason_ = "cannot lock " + lock.directory_ + ": " + std::strerror(errno);
        }
        ::close(lock.fd_);
        lock.fd_ = -1;
        return lock;
    }
    lock.state_ = State::Held;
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
        reason_ = std::move(other.reason_);
        directory_ = std::move(other.directory_);
    }
    return *this;
}

SettingsLock::~SettingsLock() {
    release();
}

void SettingsLock::release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::optional<LockHolder> SettingsLock::holder() const {
    struct stat dir;
    if (state_ != State::Busy || ::stat(directory_.c_str(), &dir) != 0)
        return std::nullopt;
    // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"; a waiting request reads "1: -> FLOCK".
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, device;
        long pid = 0;
        if (!(fields >> number >> kind >> mode >> access >> pid >> device) || kind != "FLOCK" ||
            access != "WRITE")
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(device.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3 ||
            major != ::major(dir.st_dev) || minor != ::minor(dir.st_dev) || inode != dir.st_ino)
            continue;
        // A pid of another namespace reads 0 or a pid we do not see.
        if (pid > 0)
            if (auto ids = processIds(static_cast<pid_t>(pid)))
                return ids;
    }
    return std::nullopt;
}

bool couldSaveSettings(const LockHolder& user, const std::string& iniPath) {
    if (user.uid == 0)
        return true;
    const std::string file = resolveSymlinks(iniPath);
    struct stat dir;
    if (::stat(directoryOf(file).c_str(), &dir) != 0 || !permits(dir, user, 2 | 1))
        return false;
    struct stat st;
    if ((dir.st_mode & S_ISVTX) && ::stat(file.c_str(), &st) == 0)
        return st.st_uid == user.uid || dir.st_uid == user.uid;
    return true;
}

} // namespace pellory
