#pragma once
// One window per settings file. Two windows on one file would each write their own copy at
// close, and the one closed last would drop every note typed in the other. The first start
// holds a name derived from the file's canonical path and the user id; a later start finds it,
// asks that window to come to the front and ends. The name is an abstract Unix socket: the
// kernel drops it with the last descriptor, so a crash or SIGKILL leaves nothing stale, and
// nothing is written beside the settings file.

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace pellory::ui {

class SingleInstance {
public:
    // Claims `iniPath` for this process, before anything reads it.
    explicit SingleInstance(const std::string& iniPath);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when a window of this user already has the file: it has been asked to come to the
    // front and this process must leave the file alone. True also when no name could be had
    // at all (then this window runs unguarded rather than not at all).
    bool claimed() const { return claimed_; }
    // After a later start: the running window said its desktop may not let it come forward
    // (native Wayland without an activation token).
    bool frontMayBeRefused() const { return answer_ == kMayBeRefused; }

    // Once the toolkit runs: `raise` is called whenever a later start asks for the window.
    void listen(std::function<void()> raise);
    // The same, with what the later start was launched with ("XDG_ACTIVATION_TOKEN=..." and
    // "DESKTOP_STARTUP_ID=..." lines, each when set); `raise` answers whether the desktop
    // surely lets the window come forward.
    void listen(std::function<bool(const std::string& tokens)> raise);

    static constexpr char kBroughtForward = 1;
    static constexpr char kMayBeRefused = 2;

private:
    void acceptAll();

    int fd_ = -1;
    bool claimed_ = true;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<bool(const std::string&)> raise_;
    char answer_ = 0;
};

// The abstract socket name of a settings file for a user (without the leading NUL); `slot`
// picks another name when one is held by someone else.
std::string instanceName(const std::string& iniPath, unsigned uid, int slot);

// The activation tokens of this start, as the running window is sent them.
std::string startTokens();

} // namespace pellory::ui
