#pragma once
// One window per settings file. The settings lock decides who runs; this exchange only lets a
// later start of the same user bring the running window to the front. The window listens on an
// abstract Unix socket whose name derives from the file's canonical path and the user id: the
// kernel drops it with the last descriptor, and nothing is written beside the settings file.
// Names are predictable, so another user may hold them: a name whose peer is another user is
// skipped, and every step of a later start is non-blocking with a time-out.

#include "desktop/instance_client.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace pellory::desktop {

// The window's side.
class SingleInstance {
public:
    // Takes the first free name of this user for `iniPath`.
    explicit SingleInstance(const std::string& iniPath);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when every name was held by someone else: later starts cannot reach this window.
    bool listening() const { return fd_ >= 0; }

    // Once the toolkit runs: `handle` answers every request of a later start of this user.
    void listen(std::function<instance::Answer(const instance::Request&)> handle);
    // Only the raise: `raise` is given the launch's activation tokens ("XDG_ACTIVATION_TOKEN=..."
    // and "DESKTOP_STARTUP_ID=..." lines, each when set) and answers whether the desktop surely
    // lets the window come forward.
    void listen(std::function<bool(const std::string& tokens)> raise);
    void listen(std::function<void()> raise);

private:
    void acceptAll();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<instance::Answer(const instance::Request&)> handle_;
};

} // namespace pellory::desktop
