#include "feed/feed_module.h"

#include "feed/feed_reader.h"
#include "feed_test_support.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace pellory {
namespace {

namespace fs = std::filesystem;

FetchedFeed fetchWith(const FeedFetch& fetch, const std::string& url) {
    const std::atomic<bool> never{false};
    return fetch(url, test::englishFormats(), *encodeDate(2024, 1, 10), never);
}

// The window's road: the module is found in the second folder, loaded at the first fetch, and
// reads a file: feed with its own copy of the reader, which gives what the linked one gives. A
// folder like /tmp (everyone may write, no one may replace another's file) will do.
TEST(FeedModule, FetchesAndReadsThroughTheModuleOfTheFirstFolderThatHasIt) {
    const auto expected = readFeed(test::fixture("six_events.xml"), test::englishFormats(),
                                   *encodeDate(2024, 1, 10), nullptr);
    ASSERT_TRUE(expected);
    test::TempDir empty;
    test::TempDir sticky;
    fs::copy_file(fs::path(PELLORY_FEED_MODULE_DIR) / kFeedModuleFile,
                  sticky.file(kFeedModuleFile));
    fs::permissions(sticky.path(), fs::perms::all | fs::perms::sticky_bit);
    for (const std::string& folder : {std::string(PELLORY_FEED_MODULE_DIR), sticky.path()}) {
        const FeedFetch fetch = feedModuleFetch({empty.path(), folder});
        for (int k = 0; k < 2; ++k) {
            const FetchedFeed got =
                fetchWith(fetch, "file://" + test::fixturePath("six_events.xml"));
            ASSERT_TRUE(got.batch) << got.error;
            EXPECT_EQ(got.batch->events, expected->events);
            EXPECT_EQ(got.batch->skipped, expected->skipped);
        }
        const FetchedFeed missing = fetchWith(fetch, "file:///nonexistent/feed.xml");
        EXPECT_FALSE(missing.batch);
        EXPECT_FALSE(missing.error.empty());
    }
}

TEST(FeedModule, WithoutAUsableModuleEveryFetchFailsAndSaysWhy) {
    test::TempDir garbage;
    std::ofstream(garbage.path() + "/" + kFeedModuleFile) << "not a shared object";
    test::TempDir other;
    fs::copy_file(PELLORY_MODULE_WITHOUT_ENTRY, other.path() + "/" + kFeedModuleFile);
    test::TempDir empty;
    // The real module, but one that every user may change, or in a folder where anyone may
    // replace it.
    test::TempDir writable;
    fs::copy_file(fs::path(PELLORY_FEED_MODULE_DIR) / kFeedModuleFile,
                  writable.file(kFeedModuleFile));
    fs::permissions(writable.file(kFeedModuleFile), fs::perms::others_write, fs::perm_options::add);
    test::TempDir open;
    fs::copy_file(fs::path(PELLORY_FEED_MODULE_DIR) / kFeedModuleFile, open.file(kFeedModuleFile));
    fs::permissions(open.path(), fs::perms::all);
    struct Case {
        std::vector<std::string> folders;
        std::string reason;
    };
    std::vector<Case> cases = {
        {{}, "was not found in no folder"},
        {{empty.path()}, "was not found in " + empty.path()},
        {{garbage.path(), PELLORY_FEED_MODULE_DIR}, "could not be loaded"},
        {{other.path(), PELLORY_FEED_MODULE_DIR}, "is of another version"},
        {{writable.path(), PELLORY_FEED_MODULE_DIR}, "other users can change it"},
        {{open.path(), PELLORY_FEED_MODULE_DIR}, "other users can change it"},
    };
    // Another user's module, where the test may give one away (it runs as root in CI).
    test::TempDir theirs;
    fs::copy_file(fs::path(PELLORY_FEED_MODULE_DIR) / kFeedModuleFile,
                  theirs.file(kFeedModuleFile));
    if (::chown(theirs.file(kFeedModuleFile).c_str(), 65534, 65534) == 0)
        cases.push_back({{theirs.path(), PELLORY_FEED_MODULE_DIR}, "other users can change it"});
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
