#pragma once
// Small text helpers shared by every subsystem.

#include <string>
#include <string_view>
#include <vector>

namespace pellory {

using TStringArray = std::vector<std::string>;

// Cut at every delimiter, left to right; pieces keep their blanks; no delimiter (or empty text)
// yields the text itself; a trailing delimiter yields a trailing empty piece.
TStringArray splitstr(std::string_view delimiter, std::string_view text);

// Only A-Z become a-z; every other byte (UTF-8 sequences included) is left alone.
std::string lowerAscii(std::string_view text);

// Remove bytes 0..32 at both ends.
std::string_view trimControl(std::string_view text);

// At most maxBytes bytes, cut before a UTF-8 continuation byte so no character is split.
std::string_view capUtf8(std::string_view text, std::size_t maxBytes);

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

// True when the bytes form valid UTF-8.
bool isValidUtf8(std::string_view bytes);
// Windows-1252 bytes to UTF-8 (undefined code points map to U+FFFD).
std::string windows1252ToUtf8(std::string_view bytes);
// Valid UTF-8 is returned as it is; anything else is taken as Windows-1252.
std::string toUtf8Lenient(std::string_view bytes);

} // namespace pellory
