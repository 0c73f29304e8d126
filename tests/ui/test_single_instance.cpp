#include "temp_dir.h"

#include "ui/single_instance.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <stdlib.h>

namespace pellory {
namespace {

// Whether a start on `ini` would run, asked from another thread while this one runs the loop
// that answers it, as the running window's loop does.
bool laterStartRuns(const std::string& ini) {
    std::atomic<int> claimed{-1};
    std::thread later([&] { claimed = ui::SingleInstance(ini).claimed() ? 1 : 0; });
    while (claimed == -1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    later.join();
    return claimed == 1;
}

TEST(SingleInstance, ALaterStartRaisesTheRunningWindowAndAFreedFileIsTakenAtOnce) {
    test::TempDir dir;
    const std::string& base = dir.path();
    std::filesystem::create_directory(base + "/other");
    std::filesystem::create_directory_symlink(base, base + "/link");
    const std::string ini = base + "/Pellory.ini";

    int raised = 0;
    auto first = std::make_unique<ui::SingleInstance>(ini);
    ASSERT_TRUE(first->claimed());
    first->listen([&raised] { ++raised; });

    EXPECT_FALSE(laterStartRuns(ini));
    EXPECT_EQ(raised, 1);
    // The same file reached through a link is the same file.
    EXPECT_FALSE(laterStartRuns(base + "/link/Pellory.ini"));
    EXPECT_EQ(raised, 2);
    // Another directory's file is another file.
    EXPECT_TRUE(laterStartRuns(base + "/other/Pellory.ini"));
    EXPECT_EQ(raised, 2);

    first.reset();
    EXPECT_TRUE(laterStartRuns(ini));
}

// A later start hands the launch's tokens to the running window, and says so when the window
// answers that its desktop may not let it come forward.
TEST(SingleInstance, ALaterStartForwardsItsTokensAndHearsWhetherTheWindowCameForward) {
    test::TempDir dir;
    const std::string ini = dir.path() + "/Pellory.ini";
    ui::SingleInstance first(ini);
    ASSERT_TRUE(first.claimed());
    std::vector<std::string> received;
    bool sure = true;
    first.listen([&](const std::string& tokens) {
        received.push_back(tokens);
        return sure;
    });
    const auto laterStart = [&] {
        std::atomic<int> refused{-1};
        std::thread later([&] {
            ui::SingleInstance second(ini);
            refused = !second.claimed() && second.frontMayBeRefused() ? 1 : 0;
        });
        while (refused == -1)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        later.join();
        return refused == 1;
    };
    struct Case {
        const char* xdg;
        const char* startupId;
        bool sure;
        std::string tokens;
    } const cases[] = {
        {nullptr, nullptr, true, ""},
        {"wl-token", nullptr, true, "XDG_ACTIVATION_TOKEN=wl-token\n"},
        {nullptr, "id_TIME7", false, "DESKTOP_STARTUP_ID=id_TIME7\n"},
        {"a", "b", true, "XDG_ACTIVATION_TOKEN=a\nDESKTOP_STARTUP_ID=b\n"},
        {nullptr, nullptr, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tokens);
        for (const auto& [name, value] : {std::pair{"XDG_ACTIVATION_TOKEN", c.xdg},
                                          std::pair{"DESKTOP_STARTUP_ID", c.startupId}}) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        sure = c.sure;
        received.clear();
        EXPECT_EQ(laterStart(), !c.sure);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], c.tokens);
    }
    ::unsetenv("XDG_ACTIVATION_TOKEN");
    ::unsetenv("DESKTOP_STARTUP_ID");
}

} // namespace
} // namespace pellory
