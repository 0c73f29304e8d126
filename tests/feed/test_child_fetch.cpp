// The window's fetch in a child process: the real companion reads a feed to the same batch as
// the linked reader, and whatever a child does wrong (crash, hang, memory bomb, garbage, too
// much output, a bad exit) comes back as a failed fetch with its reason, never more.

#include "feed/child_fetch.h"
#include "feed/feed_batch.h"
#include "feed/fetch_json.h"
#include "feed/transport.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pellory {
namespace {

using test::TempDir;
using namespace std::chrono_literals;

const LocaleFormats kUs = LocaleFormats::usLike();
const LocalTime kNow = LocalTime{*encodeDate(2016, 3, 9)} + std::chrono::hours{12};

std::string fixture(const std::string& name) {
    return std::string(PELLORY_FIXTURES) + "/feed/" + name;
}

// An executable shell script standing in for the companion.
std::string standIn(const TempDir& dir, const std::string& name, const std::string& body) {
    const std::string path = dir.file(name);
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

FetchedFeed fetchWith(const std::string& program, ChildFetchLimits limits = {}) {
    const std::atomic<bool> never{false};
    return childProcessFetch(program, limits)("file://" + fixture("six_events.xml"), kUs, kNow,
                                              never);
}

TEST(ChildFetch, TheCompanionReadsTheFeedAsTheLinkedReaderDoes) {
    for (const char* name : {"six_events.xml", "details.xml", "cp1252.xml", "malformed.xml"}) {
        SCOPED_TRACE(name);
        const std::atomic<bool> never{false};
        AddressTransport transport(AddressTransport::Others::network);
        const std::string url = std::string("file://") + fixture(name);
        const FetchedFeed linked = fetchFeed(transport, url, kUs, kNow, never);
        const FetchedFeed child = childProcessFetch(PELLORY_CLI_BINARY)(url, kUs, kNow, never);
        EXPECT_EQ(child.loaded, linked.loaded) << child.error;
        EXPECT_EQ(child.error, linked.error);
        ASSERT_EQ(child.batch.has_value(), linked.batch.has_value());
        if (linked.batch) {
            EXPECT_EQ(child.batch->events, linked.batch->events);
            EXPECT_EQ(child.batch->skipped, linked.batch->skipped);
        }
    }
    // A file that is not there: no body, and the reason.
    const std::atomic<bool> never{false};
    const FetchedFeed missing =
        childProcessFetch(PELLORY_CLI_BINARY)("file:///nonexistent/feed.xml", kUs, kNow, never);
    EXPECT_FALSE(missing.loaded);
    EXPECT_NE(missing.error.find("nonexistent"), std::string::npos) << missing.error;
}

TEST(ChildFetch, AChildThatMisbehavesIsAFailedFetch) {
    TempDir dir;
    const std::string good = fetchedToJson(FetchedFeed{true, FeedBatch{}, "", std::nullopt, 200});
    struct Case {
        const char* what;
        std::string body;
        std::string reason; // part of the error
    };
    const Case cases[] = {
        {"crashes", "kill -SEGV $$", "signal 11"},
        {"exits non-zero after good output", "printf '%s' '" + good + "'; exit 3",
         "exited with status 3"},
        {"prints garbage", "echo '<html>gateway</html>'", "could not be read"},
        {"prints a cut object", "printf '%s' '" + good.substr(0, good.size() / 2) + "'",
         "could not be read"},
        {"prints another format", "echo '{\"format\": 99}'", "another format"},
        {"prints nothing", "exit 0", "could not be read"},
        {"prints without end", "exec yes", "more than 1 MiB"},
        {"hangs", "exec sleep 30", "took longer than 5 s"},
        // Without the limit (sanitizer builds) the child fails later, by time or by output.
        {"allocates without end",
         "exec python3 -c 'x = bytearray(1 << 30); print(len(x))' 2>/dev/null",
         kFetchMemoryLimited ? "exited with status 1" : ""},
    };
    ChildFetchLimits limits;
    limits.deadline = std::chrono::seconds(5);
    limits.maxOutput = 1u << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FetchedFeed f = fetchWith(standIn(dir, "child", c.body), limits);
        EXPECT_FALSE(f.loaded);
        EXPECT_FALSE(f.batch);
        EXPECT_NE(f.error.find(c.reason), std::string::npos) << f.error;
    }
    const FetchedFeed missing = fetchWith(dir.file("not-there"));
    EXPECT_NE(missing.error.find("cannot start"), std::string::npos) << missing.error;
}

TEST(ChildFetch, TheChildGetsNoOtherDescriptorAndIsKilledOnCancel) {
    TempDir dir;
    // A descriptor the window holds without close-on-exec, like a careless library's.
    const int held = ::open(dir.file("marker").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(held, 0);
    const std::string lister = standIn(
        dir, "lister",
        "n=$(ls -l /proc/$$/fd | grep -c marker)\n"
        "printf '{\"format\":1,\"outcome\":\"failed\",\"events\":[],\"accepted\":0,\"skipped\":0,"
        "\"httpStatus\":0,\"retryAfterSeconds\":null,\"error\":\"%s held\"}' \"$n\"");
    EXPECT_EQ(fetchWith(lister).error, "0 held");
    ::close(held);

    std::atomic<bool> cancel{false};
    auto fetch = std::async(std::launch::async, [&] {
        return childProcessFetch(standIn(dir, "sleeper", "exec sleep 60"))("x", kUs, kNow, cancel);
    });
    cancel = true;
    ASSERT_EQ(fetch.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(fetch.get().error, "the fetch was cancelled");
}

// Whether the process `pid` is gone (or only a zombie nobody reaped yet).
bool gone(const std::string& pidText) {
    std::ifstream stat("/proc/" + pidText + "/stat");
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z";
}

// The child runs in a process group of its own, ended whole: a grandchild that keeps the
// output open neither holds the fetch past the child's end nor outlives it, and the deadline
// and a cancel take the grandchildren too.
TEST(ChildFetch, TheChildsWholeGroupEndsWithTheFetch) {
    TempDir dir;
    const std::string good = fetchedToJson(FetchedFeed{true, FeedBatch{}, "", std::nullopt, 200});
    const std::string pidFile = dir.file("grandchild");
    const std::string leave = "sleep 60 & echo $! >" + pidFile + "\n";
    struct Case {
        const char* what;
        std::string body;
        std::chrono::milliseconds deadline;
        bool cancel;
        std::string error; // empty: read
        std::chrono::milliseconds within;
    } const cases[] = {
        {"exits at once, the grandchild holding the output", leave + "exit 0", 30s, false,
         "could not be read", 2s},
        {"prints its result and exits, the grandchild holding the output",
         leave + "printf '%s' '" + good + "'", 30s, false, "", 2s},
        {"hangs past the deadline with a grandchild", leave + "exec sleep 60", 1s, false,
         "took longer than 1 s", 3s},
        {"is cancelled with a grandchild", leave + "exec sleep 60", 30s, true,
         "the fetch was cancelled", 3s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(pidFile);
        ChildFetchLimits limits;
        limits.deadline = c.deadline;
        std::atomic<bool> cancel{false};
        const auto start = std::chrono::steady_clock::now();
        auto fetch = std::async(std::launch::async, [&] {
            return childProcessFetch(standIn(dir, "child", c.body), limits)("x", kUs, kNow, cancel);
        });
        if (c.cancel) {
            while (!std::filesystem::exists(pidFile))
                std::this_thread::sleep_for(10ms);
            cancel = true;
        }
        ASSERT_EQ(fetch.wait_for(30s), std::future_status::ready);
        const FetchedFeed f = fetch.get();
        EXPECT_LT(std::chrono::steady_clock::now() - start, c.within);
        if (c.error.empty()) {
            EXPECT_TRUE(f.batch) << f.error;
        } else {
            EXPECT_NE(f.error.find(c.error), std::string::npos) << f.error;
        }
        std::string grandchild;
        std::ifstream(pidFile) >> grandchild;
        ASSERT_FALSE(grandchild.empty());
        // SIGKILL is immediate, but the reaping is another process's business.
        for (int k = 0; k < 200 && !gone(grandchild); ++k)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(gone(grandchild)) << "grandchild " << grandchild << " still runs";
    }
}

// The companion is started by an absolute path only: never a name the current folder or PATH
// would resolve.
TEST(ChildFetch, TheCompanionIsNeverFoundByARelativeName) {
    EXPECT_EQ(companionBesideThisProgram(nullptr).front(), '/'); // /proc/self/exe, in a test
    TempDir dir;
    const std::string marker = dir.file("ran");
    standIn(dir, "pellory-cli", "touch " + marker);
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const std::string program : {"", "pellory-cli", "./pellory-cli"}) {
        SCOPED_TRACE(program);
        const FetchedFeed f = fetchWith(program);
        EXPECT_NE(f.error.find("no known absolute path"), std::string::npos) << f.error;
    }
    std::filesystem::current_path(before);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// A feed of any length costs the window no more than a full cache: the child reports the events
// the merge would keep and counts the rest, and the merge of what it reports is the merge of the
// whole feed.
TEST(ChildFetch, ALongFeedIsReportedAsTheMergeWouldKeepIt) {
    FeedBatch full;
    const std::size_t extra = 37;
    for (std::size_t k = 0; k < NewsList::kMaxNews + extra; ++k)
        full.events.push_back(
            {"Event " + std::to_string(k), k % 2 ? "USD" : "EUR",
             fromUnixSeconds(1457481600 + static_cast<std::int64_t>(k % 977) * 60),
             static_cast<std::uint8_t>(k % 4)});
    // A cache with entries of its own, which a long feed pushes out.
    AppState whole;
    whole.newsList.addEvent({"Cached", "JPY", fromUnixSeconds(1457400000), 3});
    AppState reported = whole;
    ASSERT_TRUE(mergeBatch(whole, full, kNow));

    FeedBatch capped = full;
    capBatch(capped);
    EXPECT_EQ(capped.events.size(), NewsList::kMaxNews);
    EXPECT_EQ(capped.leftOut, extra);
    std::string why;
    const auto read =
        fetchedFromJson(fetchedToJson(FetchedFeed{true, capped, "", std::nullopt, 200}), why);
    ASSERT_TRUE(read && read->batch) << why;
    EXPECT_EQ(read->batch->events, capped.events);
    EXPECT_EQ(read->batch->leftOut, extra);
    ASSERT_TRUE(mergeBatch(reported, *read->batch, kNow));
    EXPECT_TRUE(std::equal(whole.newsList.begin(), whole.newsList.end(), reported.newsList.begin(),
                           reported.newsList.end()));

    // A short feed is reported whole.
    FeedBatch shortOne;
    shortOne.events.assign(full.events.begin(), full.events.begin() + 6);
    capBatch(shortOne);
    EXPECT_EQ(shortOne.events.size(), 6u);
    EXPECT_EQ(shortOne.leftOut, 0u);
}

} // namespace
} // namespace pellory
