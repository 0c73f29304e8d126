/*
 * Checks the text helpers against fixed cases: splitting on a delimiter, ASCII-only case folding
 * and trimming, UTF-8 validation with a Windows-1252 fallback, capping a string at a byte count
 * without cutting a character, and a prefix match that folds case beyond ASCII. The table-driven
 * tests wrap each case in SCOPED_TRACE, so a failing expectation names the input that caused it.
 */
#include "model/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellory {
namespace {

// In every case each delimiter starts a new piece, so n delimiters give n+1 pieces. "USD," gives
// "USD" and "", the empty text gives one empty piece rather than none, and "xabyab" split on "ab"
// gives "x", "y", "". Blanks after a delimiter stay in the piece.
TEST(Text, SplitstrKeepsBlanksAndEmptyPieces) {
    struct Case {
        std::string delimiter, text;
        StringList pieces;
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
        EXPECT_EQ(splitString(c.delimiter, c.text), c.pieces);
    }
}

// Only A to Z change. Multi-byte characters pass through byte for byte, and '@' and '[', the ASCII
// neighbours of A and Z, stay as they are.
TEST(Text, LowerCasesOnlyAsciiLetters) {
    EXPECT_EQ(lowerAscii("8:05 PM"), "8:05 pm");
    EXPECT_EQ(lowerAscii("\xC3\x80"
                         "BC \xC3\x89t\xC3\xA9 @[Z]"),
              "\xC3\x80"
              "bc \xC3\x89t\xC3\xA9 @[z]");
    EXPECT_TRUE(equalsIgnoreAsciiCase("usd", "USD"));
    // Non-ASCII bytes must match exactly, so these two different two-byte sequences compare
    // unequal. A length difference alone also fails the comparison.
    EXPECT_FALSE(equalsIgnoreAsciiCase("\xC3\xA9", "\xC3\x89"));
    EXPECT_FALSE(equalsIgnoreAsciiCase("USD", "USDX"));
    // Tabs, line ends, spaces and other control bytes go from both ends, and a text of blanks only
    // becomes empty.
    EXPECT_EQ(trimControl("\t\r\n USD \x01"), "USD");
    EXPECT_EQ(trimControl("  "), "");
}

TEST(Text, Utf8ValidityAndWindows1252Fallback) {
    // The valid inputs include sequences of two, three and four bytes, and UTF-8 in the middle of
    // a long ASCII run.
    for (const std::string ok : {"", "abc", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                 "\xF4\x8F\xBF\xBF", "long ascii run then \xC3\xA9 and more ascii"})
        EXPECT_TRUE(isValidUtf8(ok)) << ok;
    // The invalid inputs are sequences cut short, continuation bytes with no lead, complete byte
    // patterns that UTF-8 still rejects, and single high bytes between ASCII. In some of them the
    // faulty byte comes right after exactly 8 or 16 ASCII bytes, or inside an ASCII run, so the
    // check must reach every position.
    for (const std::string bad :
         {"\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80",
          "\xE9t\xE9", "\xF8\x88\x80\x80\x80", "eight ok\xC3",
          "abcdefg\x80"
          "abcdefgh",
          "sixteen bytes ok\xE9"})
        EXPECT_FALSE(isValidUtf8(bad)) << bad;

    EXPECT_EQ(windows1252ToUtf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(windows1252ToUtf8("\x80 \x9F \xA0 \xFF"), "\xE2\x82\xAC \xC5\xB8 \xC2\xA0 \xC3\xBF");
    // The five bytes the code page leaves undefined keep their value, as C1 controls.
    EXPECT_EQ(windows1252ToUtf8("\x81\x8D\x8F\x90\x9D"),
              "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");

    // Valid UTF-8 comes back untouched. In the second input the lone high bytes make the text
    // invalid, so each of them is converted while CR LF and ASCII stay.
    EXPECT_EQ(toUtf8Lenient("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(toUtf8Lenient("caf\xE9\r\n\x93hi\x94"), "caf\xC3\xA9\r\n\xE2\x80\x9Chi\xE2\x80\x9D");
}

// capUtf8 keeps at most max bytes. When the cut would land inside a character, the whole character
// is dropped: "ab" plus the three-byte euro gives "ab" at 3 or 4 and all five bytes at 5. Two
// four-byte characters capped at 7 keep one. Bytes that are not UTF-8 are cut at exactly max.
TEST(Text, CapCutsOnACharacterBoundary) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string capped;
    };
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::vector<Case> cases = {
        {"USD", 16, "USD"},
        {"abcdef", 3, "abc"},
        {"", 0, ""},
        {"ab" + euro, 5, "ab" + euro},
        {"ab" + euro, 4, "ab"},
        {"ab" + euro, 3, "ab"},
        {"ab" + euro + "c", 5, "ab" + euro},
        {emoji + emoji, 7, emoji},
        {emoji, 3, ""},
        {"\xC3\xA9\xC3\xA9", 3, "\xC3\xA9"},
        {"abc\x80\x80\x80\x80\x80", 6, "abc\x80\x80\x80"}, // not UTF-8: a plain byte cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " to " + std::to_string(c.max));
        EXPECT_EQ(capUtf8(c.text, c.max), c.capped);
    }
}

// The result is the number of bytes of text the prefix covers, or npos. A one-byte "k" can
// therefore match 3 bytes of text, and an empty prefix matches 0 bytes. For text that is not
// UTF-8, a raw byte must equal the prefix byte exactly, while the ASCII letters after it still
// fold.
TEST(Text, PrefixMatchFoldsEveryScript) {
    struct Case {
        std::string text, prefix;
        std::size_t matched; // npos: no match
    };
    const auto none = std::string_view::npos;
    const std::vector<Case> cases = {
        {"pm EST", "PM", 2},
        {"Pm", "pM", 2},
        {"\xCE\x9C\xCE\x9C", "\xCE\xBC\xCE\xBC", 4},   // Greek capital MM, small mm
        {"\xCF\x80\xCE\xBC", "\xCE\xA0\xCE\x9C", 4},   // small pi mu, capital
        {"\xD0\x9F\xD0\x9F x", "\xD0\xBF\xD0\xBF", 4}, // Cyrillic
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", 5}, // Latin-1 accents
        {"\xE2\x84\xAA", "k", 3},                      // Kelvin sign folds to k
        {"p", "PM", none},
        {"\xCE\xBC\xCE\xBD", "\xCE\xBC\xCE\xBC", none},
        {"am", "", 0},
        {"\xE9m", "\xE9M", 2}, // not UTF-8: the byte itself, then letters
        {"\xE9m", "\xC9m", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.prefix);
        EXPECT_EQ(matchPrefixIgnoreCase(c.text, c.prefix), c.matched);
    }
}

} // namespace
} // namespace pellory
