#pragma once
// The comma text form of a list of strings (used for the currency list).

#include <string>
#include <string_view>
#include <vector>

namespace pellory {

// Items quoted when they hold a byte 1..32, a comma or a double quote; inner quotes doubled.
std::string writeCommaText(const std::vector<std::string>& items);

// Commas and blanks both separate items; quoted items may hold anything; a trailing comma adds
// an empty item; an unclosed quote takes the rest of the text.
std::vector<std::string> readCommaText(std::string_view text);

} // namespace pellory
