#pragma once
// The value forms of the settings file that are more than text: integers and byte strings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellory {

// Decimal with an optional sign, or hexadecimal after "$", "0x" or "0X" (also after a sign).
// Hexadecimal gives the bit pattern, so $FFFFFFFF is -1. Anything else, blanks included, or a
// value out of range gives nullopt.
std::optional<std::int32_t> parseIniInteger(std::string_view text);
std::optional<std::int64_t> parseIniInteger64(std::string_view text);

// Two upper-case hexadecimal digits per byte.
std::string encodeHexBytes(std::string_view bytes);
// Pairs of hexadecimal digits in either case; an odd last digit is ignored. Decoding stops at
// the first pair that is not two hexadecimal digits, keeping the bytes before it. `whole`, when
// given, says whether every digit was read.
std::string decodeHexBytes(std::string_view hex, bool* whole = nullptr);

} // namespace pellory
