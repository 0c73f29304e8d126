#pragma once
// Small text helpers shared by every subsystem.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellory {

using StringList = std::vector<std::string>;

// Cut at every delimiter, left to right; pieces keep their blanks; no delimiter (or empty text)
// yields the text itself; a trailing delimiter yields a trailing empty piece.
StringList splitString(std::string_view delimiter, std::string_view text);

// Only A-Z become a-z; every other byte (UTF-8 sequences included) is left alone.
constexpr char lowerAsciiChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
std::string lowerAscii(std::string_view text);
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Bytes 0..32: control characters and the blank.
constexpr bool isControlOrBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}
// Remove bytes 0..32 at the end only, or at both ends. Inline: the settings file trims every
// line it reads.
constexpr std::string_view trimControlEnd(std::string_view text) {
    while (!text.empty() && isControlOrBlank(text.back()))
        text.remove_suffix(1);
    return text;
}
constexpr std::string_view trimControl(std::string_view text) {
    while (!text.empty() && isControlOrBlank(text.front()))
        text.remove_prefix(1);
    return trimControlEnd(text);
}

// FNV-1a, 64 bits: the same bytes hash alike on every machine and in every run, so it can name
// things that must stay stable (calendar UIDs, socket names).
std::uint64_t fnv1a(std::string_view bytes);

// The bytes of `text` that a case-insensitive match of `prefix` covers at its start, or npos.
// Letters of every script fold (one code point to one), not only A-Z; both must be UTF-8.
std::size_t matchPrefixIgnoreCase(std::string_view text, std::string_view prefix);

// How many bytes at the start are ASCII (below 0x80); checked a word at a time, it spares most
// texts the full UTF-8 check.
std::size_t asciiPrefixLength(std::string_view bytes);
inline bool isAscii(std::string_view bytes) {
    return asciiPrefixLength(bytes) == bytes.size();
}
// True when the bytes form valid UTF-8.
bool isValidUtf8(std::string_view bytes);
// The longest start of `text` of at most `maxBytes` bytes that does not cut a UTF-8 sequence.
std::string_view capUtf8(std::string_view text, std::size_t maxBytes);
// The code point of one Windows-1252 byte. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) give the control code point of the same value.
char32_t windows1252CodePoint(unsigned char byte);
// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp);
// Windows-1252 bytes to UTF-8.
std::string windows1252ToUtf8(std::string_view bytes);
// Valid UTF-8 is returned as it is; anything else is taken as Windows-1252.
std::string toUtf8Lenient(std::string_view bytes);

} // namespace pellory
