#include "temp_dir.h"

#include "desktop/activation.h"
#include "desktop/single_instance.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <stdlib.h>

namespace pellory {
namespace {

using namespace std::chrono_literals;
using desktop::Reached;

// What a later start on `ini` hears, asked from another thread while this one runs the loop
// that answers it, as the running window's loop does.
desktop::Reach laterStart(const std::string& ini, desktop::instance::Request request = {
                                                      desktop::instance::Command::raise, ""}) {
    std::atomic<bool> done{false};
    desktop::Reach reach;
    std::thread later([&] {
        reach = desktop::askRunningWindow(ini, request);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    later.join();
    return reach;
}

// A socket bound to the abstract name `name` that listens but never takes a request, as a
// stopped window or a squatter does; `backlog` connections fill it.
int silentListener(const std::string& name, int backlog) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 || ::listen(fd, backlog) != 0)
        return -1;
    return fd;
}

TEST(SingleInstance, ALaterStartRaisesTheRunningWindowOfItsFile) {
    test::TempDir dir;
    const std::string& base = dir.path();
    std::filesystem::create_directory(base + "/other");
    std::filesystem::create_directory_symlink(base, base + "/link");
    const std::string ini = base + "/Pellory.ini";

    int raised = 0;
    auto first = std::make_unique<desktop::SingleInstance>(ini);
    ASSERT_TRUE(first->listening());
    first->listen([&raised] { ++raised; });

    EXPECT_EQ(laterStart(ini).reached, Reached::answered);
    EXPECT_EQ(raised, 1);
    // The same file reached through a link is the same file.
    EXPECT_EQ(laterStart(base + "/link/Pellory.ini").reached, Reached::answered);
    EXPECT_EQ(raised, 2);
    // Another directory's file is another file.
    EXPECT_EQ(laterStart(base + "/other/Pellory.ini").reached, Reached::none);
    EXPECT_EQ(raised, 2);

    first.reset();
    EXPECT_EQ(laterStart(ini).reached, Reached::none);
}

// A later start hands the launch's tokens to the running window, and hears whether the window
// came forward. The raise goes as the previous release sent it: the tokens and an empty line.
TEST(SingleInstance, ALaterStartForwardsItsTokensAndHearsWhetherTheWindowCameForward) {
    test::TempDir dir;
    const std::string ini = dir.path() + "/Pellory.ini";
    desktop::SingleInstance first(ini);
    ASSERT_TRUE(first.listening());
    std::vector<std::string> received;
    bool sure = true;
    first.listen([&](const std::string& tokens) {
        received.push_back(tokens);
        return sure;
    });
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
        const desktop::instance::Request raise{desktop::instance::Command::raise,
                                               desktop::startTokens()};
        EXPECT_EQ(desktop::instance::encode(raise), c.tokens + "\n");
        const desktop::Reach reach = laterStart(ini, raise);
        EXPECT_EQ(reach.reached, Reached::answered);
        EXPECT_EQ(reach.answer, c.sure ? desktop::instance::Answer::broughtForward
                                       : desktop::instance::Answer::mayBeRefused);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], c.tokens);
    }
    ::unsetenv("XDG_ACTIVATION_TOKEN");
    ::unsetenv("DESKTOP_STARTUP_ID");
}

// The companion hands the window a feed address over the same exchange; a window that knows
// only the raise says so instead of coming forward.
TEST(SingleInstance, AFeedAddressReachesTheWindowAsItWasSent) {
    test::TempDir dir;
    const std::string ini = dir.path() + "/Pellory.ini";
    {
        desktop::SingleInstance raiseOnly(ini);
        int raised = 0;
        raiseOnly.listen([&raised] { ++raised; });
        const desktop::Reach reach =
            laterStart(ini, *desktop::instance::feedUrlRequest("file:///a.xml"));
        EXPECT_EQ(reach.answer, desktop::instance::Answer::unknownCommand);
        EXPECT_EQ(raised, 0);
    }
    desktop::SingleInstance window(ini);
    std::vector<std::string> urls;
    window.listen([&urls](const desktop::instance::Request& r) {
        if (r.command != desktop::instance::Command::feedUrl)
            return desktop::instance::Answer::broughtForward;
        const auto url = desktop::instance::requestedUrl(r);
        urls.push_back(url.value_or("(none)"));
        return url && !url->empty() ? desktop::instance::Answer::feedUrlTaken
                                    : desktop::instance::Answer::feedUrlRefused;
    });
    for (const std::string url : {"http://127.0.0.1:8099/ffcal_week_this.xml",
                                  "file:///home/me/a%20week.xml", "HTTPS://x.example/=;#", ""}) {
        SCOPED_TRACE(url);
        urls.clear();
        const auto request = desktop::instance::feedUrlRequest(url);
        ASSERT_TRUE(request);
        EXPECT_EQ(desktop::instance::encode(*request), "COMMAND=FEEDURL\nURL=" + url + "\n\n");
        const desktop::Reach reach = laterStart(ini, *request);
        EXPECT_EQ(reach.reached, Reached::answered);
        EXPECT_EQ(reach.answer, url.empty() ? desktop::instance::Answer::feedUrlRefused
                                            : desktop::instance::Answer::feedUrlTaken);
        EXPECT_EQ(urls, std::vector<std::string>{url});
    }
    // A line break would end the request's line: such an address is never sent.
    EXPECT_FALSE(desktop::instance::feedUrlRequest("http://a/\nCOMMAND=RAISE"));
    // A request without its URL line is no address at all.
    urls.clear();
    EXPECT_EQ(laterStart(ini, {desktop::instance::Command::feedUrl, ""}).answer,
              desktop::instance::Answer::feedUrlRefused);
    EXPECT_EQ(urls, std::vector<std::string>{"(none)"});
}

// A window that takes no request (stopped, or its name squatted and its backlog full) costs a
// later start its budget at most, and is reported as silent, never waited for.
TEST(SingleInstance, ALaterStartNeverWaitsLongerThanItsBudget) {
    test::TempDir dir;
    const std::string ini = dir.path() + "/Pellory.ini";
    const std::string name = desktop::instanceName(ini, ::getuid(), 0);
    struct Case {
        const char* what;
        int fill; // connections made before the start
    } const cases[] = {
        {"a listener that never answers", 0},
        {"a listener whose backlog is full", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int listener = silentListener(name, 1);
        ASSERT_GE(listener, 0);
        std::vector<int> queued;
        for (int k = 0; k < c.fill; ++k) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path + 1, name.data(), name.size());
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr),
                      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
            queued.push_back(fd);
        }
        const auto start = std::chrono::steady_clock::now();
        const desktop::Reach reach = desktop::askRunningWindow(ini, {}, 700ms);
        const auto spent = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(reach.reached, Reached::silent);
        EXPECT_LT(spent, 1500ms);
        for (const int fd : queued)
            ::close(fd);
        ::close(listener);
    }
}

// Names are predictable: another user may hold them. A name whose peer is another user is
// passed over by the window and by a later start alike.
TEST(SingleInstance, NamesHeldByAnotherUserAreSkipped) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's listener needs root";
    test::TempDir dir;
    const std::string ini = dir.path() + "/Pellory.ini";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        // Takes this user's first name as another user, and accepts and drops every request.
        if (::setresgid(12345, 12345, 12345) != 0 || ::setresuid(12345, 12345, 12345) != 0)
            ::_exit(1);
        const std::string name = desktop::instanceName(ini, 0, 0);
        const int fd = silentListener(name, 8);
        (void)::write(ready[1], "r", 1);
        for (;;) {
            const int client = ::accept(fd, nullptr, nullptr);
            if (client >= 0)
                ::close(client);
        }
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(laterStart(ini).reached, Reached::none);
    {
        desktop::SingleInstance window(ini);
        ASSERT_TRUE(window.listening());
        int raised = 0;
        window.listen([&raised] { ++raised; });
        EXPECT_EQ(laterStart(ini).reached, Reached::answered);
        EXPECT_EQ(raised, 1);
    }
    ::kill(squatter, SIGKILL);
    ::waitpid(squatter, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
} // namespace pellory
