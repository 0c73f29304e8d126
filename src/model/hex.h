#pragma once
// Hexadecimal digits, for %XX escapes and the settings file's byte values.

#include <array>

namespace pellory {

namespace detail {
inline constexpr std::array<signed char, 256> kHexDigitValues = [] {
    std::array<signed char, 256> t{};
    for (auto& v : t)
        v = -1;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        t[c] = static_cast<signed char>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] = static_cast<signed char>(c - 'A' + 10);
    return t;
}();
} // namespace detail

// 0..15 for 0-9, a-f and A-F; -1 for any other byte. A table: the settings file decodes
// every byte of its values through it.
constexpr int hexDigit(char c) {
    return detail::kHexDigitValues[static_cast<unsigned char>(c)];
}

} // namespace pellory
