// Which platform the toolkit is asked for, and the launch tokens a later start hands over.

#include "desktop/activation.h"
#include "desktop/toolkit_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellory::desktop {
namespace {

TEST(PlatformChoice, X11FirstUnlessTheUserChoseAPlatform) {
    struct Case {
        const char* chosen;
        std::vector<std::string> args;
    } const cases[] = {
        {nullptr, {"/usr/bin/pellory", "-platform", "xcb;wayland"}},
        {"", {"/usr/bin/pellory", "-platform", "xcb;wayland"}},
        {"wayland", {"/usr/bin/pellory"}},
        {"xcb", {"/usr/bin/pellory"}},
        {"offscreen", {"/usr/bin/pellory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen ? c.chosen : "(unset)");
        EXPECT_EQ(toolkitArguments("/usr/bin/pellory", c.chosen), c.args);
    }
}

TEST(PlatformChoice, TokensAreFoundByNameAndTheStartupIdGivesItsTime) {
    const std::string tokens = "XDG_ACTIVATION_TOKEN=abc=1\nDESKTOP_STARTUP_ID=x-1_TIME42\n";
    EXPECT_EQ(tokenValue(tokens, "XDG_ACTIVATION_TOKEN"), "abc=1");
    EXPECT_EQ(tokenValue(tokens, "DESKTOP_STARTUP_ID"), "x-1_TIME42");
    EXPECT_EQ(tokenValue("DESKTOP_STARTUP_ID=only", "XDG_ACTIVATION_TOKEN"), "");
    EXPECT_EQ(tokenValue("", "DESKTOP_STARTUP_ID"), "");
    // A name that only ends like the one asked for is another name.
    EXPECT_EQ(tokenValue("MY_DESKTOP_STARTUP_ID=1\n", "DESKTOP_STARTUP_ID"), "");

    struct Case {
        const char* id;
        std::uint32_t time;
    } const cases[] = {
        {"launcher-1234-host-app-0_TIME5678", 5678},
        {"_TIME4294967295", 4294967295u},
        {"_TIME4294967296", 0}, // beyond an X timestamp
        {"no time here", 0},
        {"_TIME12x", 0},
        {"_TIME", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(startupTime(c.id), c.time);
    }
}

} // namespace
} // namespace pellory::desktop
