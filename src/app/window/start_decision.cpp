/*
 * Turns the facts of a start into a decision. An empty exitStatus lets the start go on, printing
 * the message when one is set. Status 0 ends it quietly, and 1 refuses it. An answered window ends
 * the start with 0 whatever the lock state. Otherwise the lock state picks the case, and Busy is
 * split by the holder's uid and then by a silent window.
 */
#include "app/window/start_decision.h"

namespace pellory::app {

StartDecision decideStart(const StartFacts& f) {
    const std::string running = "Pellory is already running on " + f.iniPath;
    if (f.reach.reached == desktop::Reached::answered) {
        if (f.reach.answer == desktop::instance::Answer::mayBeRefused)
            return {0, running + "; that window was asked to come to the front, but this desktop "
                                 "may not allow it."};
        return {0, running + "; that window was brought to the front."};
    }
    // "?" is shown when the lock holder is not known.
    const std::string holderUid = f.holder ? std::to_string(f.holder->uid) : "?";
    const std::string holderPid = f.holder ? std::to_string(f.holder->pid) : "?";
    switch (f.lock) {
    case SettingsLock::State::Held:
        return {};
    case SettingsLock::State::Unsupported:
        return {std::nullopt, "Pellory: no lock can be made for " + f.iniPath + " (" +
                                  f.lockReason +
                                  "); only other windows of this user are kept off the settings "
                                  "file."};
    case SettingsLock::State::NotHonoured:
        return {std::nullopt,
                "Pellory: the lock file " + f.lockPath + " of user " + holderUid +
                    ", who may not replace the settings file in this shared folder, is not "
                    "honoured; only other windows of this user are kept off the settings file."};
    case SettingsLock::State::Busy:
        // The other-user case is checked before silence, so it wins even when a window kept
        // silent.
        if (f.holder && f.holder->uid != f.ownUid)
            return {1,
                    running + " for another user (uid " + holderUid + "); close it there first."};
        if (f.reach.reached == desktop::Reached::silent)
            return {1, "Pellory: a Pellory window holds this file but does not answer: " +
                           f.iniPath + " (process " + holderPid + ")."};
        return {1, "The settings file " + f.iniPath + " is in use by process " + holderPid +
                       "; try again when it is done."};
    }
    // Reached only for a state outside the four cases; the start goes on with no message.
    return {};
}

} // namespace pellory::app
