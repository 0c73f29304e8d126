#include "feed/feed_module.h"

#include "feed/feed_reader.h"
#include "feed_test_support.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pellory {
namespace {

namespace fs = std::filesystem;

FetchedFeed fetchWith(const FeedFetch& fetch, const std::string& url) {
    const std::atomic<bool> never{false};
    return fetch(url, test::englishFormats(), *encodeDate(2024, 1, 10), never);
}

// The window's road: the module is found in the second folder, loaded at the first fetch, and
// reads a file: feed with its own copy of the reader, which gives what the linked one gives.
TEST(FeedModule, FetchesAndReadsThroughTheModuleOfTheFirstFolderThatHasIt) {
    const auto expected = readFeed(test::fixture("six_events.xml"), test::englishFormats(),
                                   *encodeDate(2024, 1, 10), nullptr);
    ASSERT_TRUE(expected);
    test::TempDir empty;
    const FeedFetch fetch = feedModuleFetch({empty.path(), PELLORY_FEED_MODULE_DIR});
    for (int k = 0; k < 2; ++k) {
        const FetchedFeed got = fetchWith(fetch, "file://" + test::fixturePath("six_events.xml"));
        ASSERT_TRUE(got.batch) << got.error;
        EXPECT_EQ(got.batch->events, expected->events);
        EXPECT_EQ(got.batch->skipped, expected->skipped);
    }
    const FetchedFeed missing = fetchWith(fetch, "file:///nonexistent/feed.xml");
    EXPECT_FALSE(missing.batch);
    EXPECT_FALSE(missing.error.empty());
}

TEST(FeedModule, WithoutAUsableModuleEveryFetchFailsAndSaysWhy) {
    test::TempDir garbage;
    std::ofstream(garbage.path() + "/" + kFeedModuleFile) << "not a shared object";
    test::TempDir other;
    fs::copy_file(PELLORY_MODULE_WITHOUT_ENTRY, other.path() + "/" + kFeedModuleFile);
    test::TempDir empty;
    const struct {
        std::vector<std::string> folders;
        std::string reason;
    } cases[] = {
        {{}, "was not found in no folder"},
        {{empty.path()}, "was not found in " + empty.path()},
        {{garbage.path(), PELLORY_FEED_MODULE_DIR}, "could not be loaded"},
        {{other.path(), PELLORY_FEED_MODULE_DIR}, "is of another version"},
    };
    for (const auto& c : cases) {
        const FeedFetch fetch = feedModuleFetch(c.folders);
        for (int k = 0; k < 2; ++k) {
            const FetchedFeed got =
                fetchWith(fetch, "file://" + test::fixturePath("six_events.xml"));
            EXPECT_FALSE(got.loaded);
            EXPECT_FALSE(got.batch);
            EXPECT_NE(got.error.find(c.reason), std::string::npos) << got.error;
        }
    }
}

TEST(FeedModule, IsLookedForBesideTheProgramThenInTheInstalledFolder) {
    const auto folders = feedModuleFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(fs::path(folders[0]), fs::path(PELLORY_BINARY_DIR) / "tests/feed");
    EXPECT_EQ(folders[1], folders[0] + "/" + PELLORY_FEED_MODULE_FROM_BIN);
}

} // namespace
} // namespace pellory
