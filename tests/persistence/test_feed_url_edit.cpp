// Setting the feed's address changes the one line the load reads and no other byte.

#include "persistence/feed_url_edit.h"
#include "persistence/ini_store.h"

#include <gtest/gtest.h>

#include <string>

namespace pellory {
namespace {

using namespace std::string_literals;

// The single address set in every case. It must reach the text unchanged and read back through
// IniStore.
constexpr const char* kUrl = "https://feeds.example/week.xml";

TEST(FeedUrlEdit, SetsOrRemovesTheOneLineTheLoadReads) {
    struct Case {
        const char* name;
        std::string before;
        std::string set;     // the text after setting kUrl
        std::string removed; // the text after removing the key
    };
    // A section after Config, to show that the text following the edit survives.
    const std::string news = "[News]\r\nNews=1\r\nn1=A|USD|1|3\r\n\r\n";
    const Case cases[] = {
        {"the key's line replaced where it stands",
         "[Config]\r\nHighNews=1\r\nFeedURL=http://old/x.xml\r\nOnTop=0\r\n\r\n" + news,
         "[Config]\r\nHighNews=1\r\nFeedURL=" + std::string(kUrl) + "\r\nOnTop=0\r\n\r\n" + news,
         "[Config]\r\nHighNews=1\r\nOnTop=0\r\n\r\n" + news},
        {"key spelt otherwise, blanks around it", "[config]\r\n  feedurl = http://old/x.xml  \r\n",
         "[config]\r\nFeedURL=" + std::string(kUrl) + "\r\n", "[config]\r\n"},
        {"no key: added after the section's last entry, comments and blank lines kept",
         "; mine\r\n[Config]\r\nHighNews=1\r\n; note\r\nOnTop=1\r\n\r\n" + news,
         "; mine\r\n[Config]\r\nHighNews=1\r\n; note\r\nOnTop=1\r\nFeedURL=" + std::string(kUrl) +
             "\r\n\r\n" + news,
         "; mine\r\n[Config]\r\nHighNews=1\r\n; note\r\nOnTop=1\r\n\r\n" + news},
        {"LF line ends stay LF", "[Config]\nHighNews=1\n",
         "[Config]\nHighNews=1\nFeedURL=" + std::string(kUrl) + "\n", "[Config]\nHighNews=1\n"},
        {"a last line without a line end", "[Config]\r\nHighNews=1",
         "[Config]\r\nHighNews=1\r\nFeedURL=" + std::string(kUrl) + "\r\n",
         "[Config]\r\nHighNews=1"},
        {"a repeated section: the last copy is the one read",
         "[Config]\r\nFeedURL=http://first/\r\n\r\n[Config]\r\nOnTop=1\r\nFeedURL=http://b/\r\n"
         "FeedURL=http://c/\r\n\r\n" +
             news,
         "[Config]\r\nFeedURL=http://first/\r\n\r\n[Config]\r\nOnTop=1\r\nFeedURL=http://b/\r\n"
         "FeedURL=" +
             std::string(kUrl) + "\r\n\r\n" + news,
         "[Config]\r\nFeedURL=http://first/\r\n\r\n[Config]\r\nOnTop=1\r\n\r\n" + news},
        {"the key in another section is not it",
         "[Config]\r\nOnTop=1\r\n\r\n[Other]\r\nFeedURL=http://x/\r\n",
         "[Config]\r\nOnTop=1\r\nFeedURL=" + std::string(kUrl) +
             "\r\n\r\n[Other]\r\nFeedURL=http://x/\r\n",
         "[Config]\r\nOnTop=1\r\n\r\n[Other]\r\nFeedURL=http://x/\r\n"},
        {"no section: added at the top", news,
         "[Config]\r\nFeedURL=" + std::string(kUrl) + "\r\n\r\n" + news, news},
        {"no section after a byte-order mark", "\xEF\xBB\xBF" + news,
         "\xEF\xBB\xBF[Config]\r\nFeedURL=" + std::string(kUrl) + "\r\n\r\n" + news,
         "\xEF\xBB\xBF" + news},
        {"an empty file", "", "[Config]\r\nFeedURL=" + std::string(kUrl) + "\r\n\r\n", ""},
        {"a NUL byte reads as a blank, which the line's trimming removes",
         "[Config]\r\nOnTop=1\r\n\0FeedURL=http://x/\r\n"s,
         "[Config]\r\nOnTop=1\r\nFeedURL=" + std::string(kUrl) + "\r\n", "[Config]\r\nOnTop=1\r\n"},
        {"a NUL byte before the section leaves it the one read",
         "\0\r\n\0[Config]\r\nFeedURL=http://old/\r\n"s,
         "\0\r\n\0[Config]\r\nFeedURL="s + std::string(kUrl) + "\r\n", "\0\r\n\0[Config]\r\n"s},
        {"a NUL byte inside a name makes another name", "[Config]\r\nFeed\0URL=http://x/\r\n"s,
         "[Config]\r\nFeed\0URL=http://x/\r\nFeedURL="s + std::string(kUrl) + "\r\n",
         "[Config]\r\nFeed\0URL=http://x/\r\n"s},
        {"windows-1252 bytes elsewhere stay",
         "[Notes]\r\nn1=caf\xE9\r\n\r\n[Config]\r\nFeedURL=file:///old\r\n",
         "[Notes]\r\nn1=caf\xE9\r\n\r\n[Config]\r\nFeedURL=" + std::string(kUrl) + "\r\n",
         "[Notes]\r\nn1=caf\xE9\r\n\r\n[Config]\r\n"},
    };
    for (const Case& c : cases) {
        // An empty address removes the key instead of writing an empty value.
        EXPECT_EQ(withFeedUrl(c.before, kUrl), c.set) << c.name;
        EXPECT_EQ(withFeedUrl(c.before, ""), c.removed) << c.name;
        // Setting twice is setting once.
        EXPECT_EQ(withFeedUrl(withFeedUrl(c.before, kUrl), kUrl), c.set) << c.name;
        // The loader reads back what was set, and nothing once it is removed.
        EXPECT_EQ(IniStore::fromText(c.set).find("Config", "FeedURL"), kUrl) << c.name;
        EXPECT_EQ(IniStore::fromText(c.removed).find("Config", "FeedURL"), std::nullopt) << c.name;
    }
}

TEST(FeedUrlEdit, OnlyHttpHttpsAndFileAddresses) {
    for (const char* good :
         {"http://h/x.xml", "https://h:8443/x.xml", "file:///tmp/x.xml", "HTTPS://h/x.xml"})
        EXPECT_TRUE(acceptableFeedUrl(good)) << good;
    for (const char* bad :
         {"", "ftp://h/x.xml", "h/x.xml", "http://", "javascript:x", "http://h/a b.xml",
          "http://h/x.xml\r\n[News]", " http://h/", "http://h/\x7f"})
        EXPECT_FALSE(acceptableFeedUrl(bad)) << bad;
}

} // namespace
} // namespace pellory
