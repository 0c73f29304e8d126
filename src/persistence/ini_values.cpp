/*
 * Parses the settings file's integer forms with std::from_chars, and converts byte strings to and
 * from pairs of hexadecimal digits.
 */
#include "persistence/ini_values.h"

#include "model/hex.h"

#include <charconv>
#include <limits>
#include <type_traits>

namespace pellory {

namespace {
template <typename Int> std::optional<Int> parseInteger(std::string_view s) {
    using Unsigned = std::make_unsigned_t<Int>;
    const bool negative = s.starts_with('-');
    if (negative || s.starts_with('+'))
        s.remove_prefix(1);
    int base = 10;
    if (s.starts_with('$')) {
        base = 16;
        s.remove_prefix(1);
    } else if (s.starts_with("0x") || s.starts_with("0X")) {
        base = 16;
        s.remove_prefix(2);
    }
    // from_chars of an unsigned type takes no sign, so "--1" and "0x-1" fail here.
    Unsigned magnitude = 0;
    // Parsing into the unsigned type limits hexadecimal to the type's width: "$100000000" is out
    // of range for int32 and fails.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    // Decimal allows one more when negative: for int32 the limit is 2147483648, so -2147483648 is
    // accepted and 2147483648 is not.
    const Unsigned largest = Unsigned{std::numeric_limits<Int>::max()} + (negative ? 1 : 0);
    if (base == 10 && magnitude > largest)
        return std::nullopt;
    // The negation is done in the unsigned type, and the conversion to Int wraps modulo in C++20:
    // $FFFFFFFF gives -1, and so does -$1.
    return static_cast<Int>(negative ? Unsigned{0} - magnitude : magnitude);
}
} // namespace

std::optional<std::int32_t> parseIniInteger(std::string_view text) {
    return parseInteger<std::int32_t>(text);
}

std::optional<std::int64_t> parseIniInteger64(std::string_view text) {
    return parseInteger<std::int64_t>(text);
}

std::string encodeHexBytes(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(2 * bytes.size(), '\0');
    char* digits = out.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *digits++ = kDigits[byte >> 4];
        *digits++ = kDigits[byte & 15];
    }
    return out;
}

std::string decodeHexBytes(std::string_view hex, bool* whole) {
    // Sizing the output at half the length means an odd last digit is never read.
    std::string out(hex.size() / 2, '\0');
    if (whole)
        *whole = hex.size() % 2 == 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            // The bytes before the bad pair are kept: "0A1G" gives one byte, 0x0A, and whole
            // false.
            out.resize(i);
            if (whole)
                *whole = false;
            break;
        }
        out[i] = static_cast<char>(high << 4 | low);
    }
    return out;
}

} // namespace pellory
