#include "temp_dir.h"

#include "ui/single_instance.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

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

} // namespace
} // namespace pellory
