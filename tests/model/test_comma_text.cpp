/*
 * Tests readCommaText and writeCommaText on a table of texts and lists, then checks that written
 * lists read back unchanged. Reading splits on commas, whitespace and control characters, and
 * takes double-quoted items with doubled quotes inside. Writing quotes items that hold spaces,
 * commas, tabs or quotes, or that stand alone empty.
 */
#include "model/comma_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellory {
namespace {

using Items = std::vector<std::string>;

TEST(CommaText, Reading) {
    struct Case {
        std::string text;
        Items items;
    };
    // Example: "USD," yields a trailing empty item because the comma is the text's last character,
    // while "USD, " does not. A NUL byte ends the text, and UTF-8 bytes stay inside an item.
    const std::vector<Case> cases = {
        {"", {}},
        {" \t ", {}},
        {"USD,EUR", {"USD", "EUR"}},
        {"USD, EUR", {"USD", "EUR"}},
        {"USD EUR", {"USD", "EUR"}},
        {" USD ,\tEUR \r\n", {"USD", "EUR"}},
        {"a\x01"
         "b",
         {"a", "b"}},
        {"USD,", {"USD", ""}},
        {"USD, ", {"USD"}}, // the comma is not the last character
        {"USD,,EUR", {"USD", "", "EUR"}},
        {",USD", {"", "USD"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"\"", {""}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"\"unclosed, \"\"rest", {"unclosed, \"rest"}},
        {std::string("USD\0EUR", 7), {"USD"}},
        {"\xC3\x84\xC3\x96,x", {"\xC3\x84\xC3\x96", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readCommaText(c.text), c.items);
    }
}

TEST(CommaText, Writing) {
    struct Case {
        Items items;
        std::string text;
    };
    // Only a lone empty item is quoted. An empty item beside others is written as nothing between
    // commas, as in "a,".
    const std::vector<Case> cases = {
        {{}, ""},
        {{""}, "\"\""},
        {{"USD", "EUR", "GBP", "CHF", "JPY", "CAD", "NZD", "AUD", "CNY"},
         "USD,EUR,GBP,CHF,JPY,CAD,NZD,AUD,CNY"},
        {{"EUR", "JPY"}, "EUR,JPY"},
        {{"a b"}, "\"a b\""},
        {{"a,b"}, "\"a,b\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a", ""}, "a,"},
        {{"", "a"}, ",a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(writeCommaText(c.items), c.text);
    }
}

TEST(CommaText, WrittenListsReadBackUnchanged) {
    // Leading and trailing spaces, an inner comma, quotes and high bytes must all survive writing
    // and reading.
    const std::vector<Items> lists = {
        {},
        {""},
        {"", ""},
        {"a", "", "b"},
        {" lead", "trail ", "in,side", "\"q\"", "x"},
        {"\xC3\xA9t\xC3\xA9", "\x7F"},
    };
    for (const auto& items : lists) {
        const std::string text = writeCommaText(items);
        SCOPED_TRACE(text);
        EXPECT_EQ(readCommaText(text), items);
    }
}

} // namespace
} // namespace pellory
