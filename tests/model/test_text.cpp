#include "model/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellory {
namespace {

TEST(Text, SplitstrKeepsBlanksAndEmptyPieces) {
    struct Case {
        std::string delimiter, text;
        TStringArray pieces;
    };
    const std::vector<Case> cases = {
        {",", "USD,EUR", {"USD", "EUR"}},
        {",", "USD, EUR", {"USD", " EUR"}},
        {",", "USD", {"USD"}},
        {",", "", {""}},
        {",", "USD,", {"USD", ""}},
        {",", ",", {"", ""}},
        {"|", "a||b", {"a", "", "b"}},
        {"ab", "xabyab", {"x", "y", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitstr(c.delimiter, c.text), c.pieces);
    }
}

TEST(Text, LowerCasesOnlyAsciiLetters) {
    EXPECT_EQ(lowerAscii("8:05 PM"), "8:05 pm");
    EXPECT_EQ(lowerAscii("\xC3\x80"
                         "BC \xC3\x89t\xC3\xA9 @[Z]"),
              "\xC3\x80"
              "bc \xC3\x89t\xC3\xA9 @[z]");
    EXPECT_TRUE(equalsIgnoreAsciiCase("usd", "USD"));
    EXPECT_FALSE(equalsIgnoreAsciiCase("\xC3\xA9", "\xC3\x89"));
    EXPECT_FALSE(equalsIgnoreAsciiCase("USD", "USDX"));
    EXPECT_EQ(trimControl("\t\r\n USD \x01"), "USD");
    EXPECT_EQ(trimControl("  "), "");
}

TEST(Text, Utf8ValidityAndWindows1252Fallback) {
    for (const std::string ok : {"", "abc", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                 "\xF4\x8F\xBF\xBF", "long ascii run then \xC3\xA9 and more ascii"})
        EXPECT_TRUE(isValidUtf8(ok)) << ok;
    for (const std::string bad :
         {"\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80",
          "\xE9t\xE9", "\xF8\x88\x80\x80\x80", "eight ok\xC3",
          "abcdefg\x80"
          "abcdefgh",
          "sixteen bytes ok\xE9"})
        EXPECT_FALSE(isValidUtf8(bad)) << bad;

    EXPECT_EQ(windows1252ToUtf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(windows1252ToUtf8("\x80 \x9F \xA0 \xFF"), "\xE2\x82\xAC \xC5\xB8 \xC2\xA0 \xC3\xBF");
    EXPECT_EQ(windows1252ToUtf8("\x81\x8D\x8F\x90\x9D"),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");

    EXPECT_EQ(toUtf8Lenient("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(toUtf8Lenient("caf\xE9\r\n\x93hi\x94"), "caf\xC3\xA9\r\n\xE2\x80\x9Chi\xE2\x80\x9D");
}

TEST(Text, CapUtf8CutsBeforeACharacterNeverInsideOne) {
    const struct {
        std::string_view text;
        std::size_t max;
        std::string_view kept;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"", 0, ""},
        {"ab\xC3\xA9", 3, "ab"},         // é would be split
        {"ab\xC3\xA9", 4, "ab\xC3\xA9"}, // fits exactly
        {"a\xE2\x82\xAC"
         "b",
         3, "a"},                      // € of three bytes
        {"a\xF0\x9F\x98\x80", 4, "a"}, // a four-byte emoji
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 5, "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capUtf8(c.text, c.max), c.kept) << c.text << " / " << c.max;
}

} // namespace
} // namespace pellory
