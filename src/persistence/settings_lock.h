#pragma once
// One writer per settings file, for every user: an advisory lock (flock) on the directory of the
// file the settings path finally names. The directory, not the file: every save renames a new
// file over the old one, and a lock on the old file would go with it. The kernel drops the lock
// with the process, so a crash leaves nothing stale.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pellory {

// A process that holds a lock, as /proc tells it.
struct LockHolder {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

class SettingsLock {
public:
    enum class State {
        Held,        // this process holds it
        Busy,        // another process holds it
        Unsupported, // the directory cannot be locked (no locks on that file system, no access)
    };

    // One try, without waiting.
    static SettingsLock tryLock(const std::string& iniPath);
    // Tries again every 50 ms while another process holds it, for at most `wait`.
    static SettingsLock lock(const std::string& iniPath, std::chrono::milliseconds wait);

    SettingsLock(SettingsLock&& other) noexcept;
    SettingsLock& operator=(SettingsLock&& other) noexcept;
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;
    ~SettingsLock();

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    // Busy: the process holding the lock, when /proc/locks names one we can see.
    std::optional<LockHolder> holder() const;
    // Unsupported: why, in plain words.
    const std::string& reason() const { return reason_; }
    void release();

private:
    SettingsLock() = default;
    int fd_ = -1;
    State state_ = State::Unsupported;
    std::string reason_;
    std::string directory_;
};

// Whether a user could save the settings file at `iniPath`: create a file in its directory and
// rename it over the old one (a sticky directory lets only the owner of the file or of the
// directory replace it). A holder who could not is no writer, and its lock is not honoured.
bool couldSaveSettings(const LockHolder& user, const std::string& iniPath);

} // namespace pellory
