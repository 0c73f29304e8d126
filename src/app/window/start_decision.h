#pragma once
// What a start does on a settings file, decided from what it found: the answer of this user's
// running window and the state of the file's lock. Kept apart from the asking and the waiting
// so that every case can be checked with fixed facts.

#include "desktop/instance_client.h"
#include "persistence/settings_lock.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace pellory::app {

struct StartFacts {
    std::string iniPath;
    // The last answer of this user's window on the file, if one was asked.
    desktop::Reach reach;
    SettingsLock::State lock = SettingsLock::State::Held;
    std::optional<LockHolder> holder;
    std::string lockPath;
    std::string lockReason;
    uid_t ownUid = 0;
};

struct StartDecision {
    // Set when this start ends at once, with that status.
    std::optional<int> exitStatus;
    // What stderr says (and, for a refusal, a box); empty when nothing is to be said.
    std::string message;
};

StartDecision decideStart(const StartFacts& facts);

} // namespace pellory::app
