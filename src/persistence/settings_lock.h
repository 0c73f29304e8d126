#pragma once
// One writer per settings file, for every user. A save replaces the file by a rename, so whoever
// may create files in its folder may save it: the kernel decides that (modes, groups, ACLs).
// The lock is built on the same right: a lock file beside the settings file, made under a
// temporary name, write-locked (an open-file-description lock, which dies with the last
// descriptor) and only then published with link(), so that it never appears unlocked. Whoever
// cannot create files there cannot publish one; read locks and flock()s stop nobody; a lock
// file that carries no write lock is stale and is replaced.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>

namespace pellory {

// Who published a lock file: its owner, and the process its text names (for messages only).
struct LockHolder {
    pid_t pid = 0;
    uid_t uid = 0;
};

class SettingsLock {
public:
    enum class State {
        Held,        // this process holds it
        Busy,        // a writer holds it
        NotHonoured, // held, but in a sticky folder by a user who may not replace the file
        Unsupported, // no lock file can be made here (read-only folder, no locks)
    };

    // One try, without waiting.
    static SettingsLock tryLock(const std::string& iniPath);
    // Tries again every 50 ms while a writer holds it, for at most `wait`.
    static SettingsLock lock(const std::string& iniPath, std::chrono::milliseconds wait);

    SettingsLock(SettingsLock&& other) noexcept;
    SettingsLock& operator=(SettingsLock&& other) noexcept;
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;
    ~SettingsLock();

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    // Busy or NotHonoured: who holds it.
    std::optional<LockHolder> holder() const { return holder_; }
    // Unsupported: why, in plain words.
    const std::string& reason() const { return reason_; }
    // The lock file's path.
    const std::string& path() const { return path_; }
    // Removes the lock file (while still holding it, so that no one replaces it meanwhile).
    void release();

private:
    SettingsLock() = default;
    int fd_ = -1;
    State state_ = State::Unsupported;
    std::optional<LockHolder> holder_;
    std::string reason_;
    std::string path_;
};

// The lock file of a settings file: beside the file the settings path finally names.
std::string lockFileOf(const std::string& iniPath);

} // namespace pellory
