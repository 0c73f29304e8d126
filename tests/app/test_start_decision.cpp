/*
 * Checks decideStart, which turns the facts found at start into an exit status and a message:
 * whether a running window was reached and how it answered, the state of the settings file's lock,
 * the lock's holder and this process's uid. Each row sets only the facts that vary, while the loop
 * fills the same path, lock path, lock reason and own uid 1000 for every row. The free file is the
 * one row expecting no exit status and an empty message.
 */
#include "app/window/start_decision.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pellory::app {
namespace {

using desktop::Reached;
using desktop::instance::Answer;
using State = SettingsLock::State;

struct Row {
    const char* name;
    Reached reached;
    Answer answer;
    State lock;
    std::optional<LockHolder> holder;
    std::optional<int> exitStatus;
    std::string message;
};

TEST(StartDecision, WhatEachFindingLeadsTo) {
    const std::string ini = "/home/a/Pellory.ini";
    // Both holders have process 4242 and differ only in uid; mine matches ownUid 1000, so only
    // `other` is another user, as the 1001 in its messages shows.
    const LockHolder other{4242, 1001};
    const LockHolder mine{4242, 1000};
    const Row rows[] = {
        {"window answered", Reached::answered, Answer::broughtForward, State::Busy, mine, 0,
         "Pellory is already running on /home/a/Pellory.ini; that window was brought to the "
         "front."},
        {"window answered, desktop may refuse", Reached::answered, Answer::mayBeRefused,
         State::Busy, mine, 0,
         "Pellory is already running on /home/a/Pellory.ini; that window was asked to come to "
         "the front, but this desktop may not allow it."},
        {"file free", Reached::none, Answer::broughtForward, State::Held, std::nullopt,
         std::nullopt, ""},
        {"no lock possible", Reached::none, Answer::broughtForward, State::Unsupported,
         std::nullopt, std::nullopt,
         "Pellory: no lock can be made for /home/a/Pellory.ini (read-only file system); only "
         "other windows of this user are kept off the settings file."},
        {"lock of a user who may not replace the file", Reached::none, Answer::broughtForward,
         State::NotHonoured, other, std::nullopt,
         "Pellory: the lock file /home/a/Pellory.ini.lock of user 1001, who may not replace the "
         "settings file in this shared folder, is not honoured; only other windows of this user "
         "are kept off the settings file."},
        {"another user's window", Reached::none, Answer::broughtForward, State::Busy, other, 1,
         "Pellory is already running on /home/a/Pellory.ini for another user (uid 1001); close "
         "it there first."},
        {"own window silent", Reached::silent, Answer::broughtForward, State::Busy, mine, 1,
         "Pellory: a Pellory window holds this file but does not answer: /home/a/Pellory.ini "
         "(process 4242)."},
        {"own companion busy", Reached::none, Answer::broughtForward, State::Busy, mine, 1,
         "The settings file /home/a/Pellory.ini is in use by process 4242; try again when it is "
         "done."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // lockReason shows up only in the Unsupported row's message, and lockPath only in the
        // NotHonoured row's.
        StartFacts facts;
        facts.iniPath = ini;
        facts.reach = {row.reached, row.answer};
        facts.lock = row.lock;
        facts.holder = row.holder;
        facts.lockPath = ini + ".lock";
        facts.lockReason = "read-only file system";
        facts.ownUid = 1000;
        const StartDecision d = decideStart(facts);
        EXPECT_EQ(d.exitStatus, row.exitStatus);
        EXPECT_EQ(d.message, row.message);
    }
}

} // namespace
} // namespace pellory::app
