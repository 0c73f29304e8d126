#pragma once
// A later start's side of the exchange with the running window, and what both sides share: the
// socket names and the peer check. Plain POSIX, so that the companion hands the window a feed
// address without the toolkit.

#include "desktop/instance_messages.h"

#include <chrono>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace pellory::desktop {

// What a later start heard.
enum class Reached {
    none,     // no window of this user answers on the file's names
    answered, // a window of this user answered: `answer` says what
    silent,   // a window of this user took the request but did not answer in time
};

struct Reach {
    Reached reached = Reached::none;
    instance::Answer answer = instance::Answer::broughtForward;
};

// Sends `request` to this user's window on `iniPath`, if one listens; never waits longer than
// `budget` in all.
Reach askRunningWindow(const std::string& iniPath, const instance::Request& request,
                       std::chrono::milliseconds budget = instance::kStartBudget);

// The abstract socket name of a settings file for a user (without the leading NUL); `slot`
// picks another name when one is held by someone else.
std::string instanceName(const std::string& iniPath, unsigned uid, int slot);

namespace instance {

// Names held by other users are passed over; a few of them are enough to get past a squatter.
inline constexpr int kSlots = 4;

struct AbstractAddress {
    sockaddr_un addr{};
    socklen_t length = 0;
};
AbstractAddress addressOf(const std::string& name);

// Whether the process at the other end of a connected socket runs as this user.
bool peerIsUs(int fd);

using Clock = std::chrono::steady_clock;
// Milliseconds until `until`, never below 0.
int msLeft(Clock::time_point until);
// Waits for `events` on `fd` until `until`; false on time-out or error.
bool waitFor(int fd, short events, Clock::time_point until);

} // namespace instance

} // namespace pellory::desktop
