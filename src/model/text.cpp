/*
 * Byte-level text helpers. A strict UTF-8 decoder backs validation and case-insensitive prefix
 * matching, and case folding uses a C.UTF-8 locale created once. Bytes that fail validation are
 * read as Windows-1252 and re-encoded, so toUtf8Lenient yields UTF-8 either way. Splitting, ASCII
 * lowering, FNV-1a hashing and byte caps that avoid splitting a sequence complete the set.
 */
#include "model/text.h"

#include <cstdint>
#include <cstring>
#include <locale.h>
#include <wctype.h>

namespace pellory {

namespace {

// The code point of the UTF-8 sequence at p[i] and its length, or length 0 when the bytes there
// are not one well-formed sequence.
struct Decoded {
    std::uint32_t cp = 0;
    std::size_t len = 0;
};

// Returns len 0 for a stray continuation byte or a lead byte from 0xF8 up, a truncated sequence,
// an overlong form (C0 80 gives cp 0, below min 0x80), a value past U+10FFFF, or a surrogate.
inline Decoded decodeUtf8(const unsigned char* p, std::size_t n, std::size_t i) {
    const unsigned char b = p[i];
    if (b < 0x80)
        return {b, 1};
    std::size_t len;
    std::uint32_t cp;
    std::uint32_t min;
    if ((b & 0xE0) == 0xC0) {
        len = 2;
        cp = b & 0x1F;
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0F;
        min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        cp = b & 0x07;
        min = 0x10000;
    } else {
        return {};
    }
    if (n - i < len)
        return {};
    for (std::size_t k = 1; k < len; ++k) {
        if ((p[i + k] & 0xC0) != 0x80)
            return {};
        cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {};
    return {cp, len};
}

// Case folding of every script, whatever locale the process runs in.
std::uint32_t foldCase(std::uint32_t cp) {
    // Static, so newlocale runs only on the first call. If C.UTF-8 is not available, only ASCII
    // letters fold and every other code point is returned unchanged.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (utf8 == locale_t{})
        return cp < 0x80 ? static_cast<unsigned char>(lowerAsciiChar(static_cast<char>(cp))) : cp;
    return static_cast<std::uint32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
}

// Code points of the bytes 0x80..0x9F; the five bytes the code page leaves undefined map to the
// C1 control of the same value, so that every byte reads as some character.
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

StringList splitString(std::string_view delimiter, std::string_view text) {
    StringList pieces;
    // An empty delimiter would match everywhere, so the whole text becomes a single piece.
    if (delimiter.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    // Adjacent or edge delimiters give empty pieces: ",a," split on "," gives "", "a" and "".
    // Empty text gives one empty piece.
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(delimiter, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = lowerAsciiChar(c);
    return out;
}

// Standard 64-bit FNV-1a: each byte is XORed in and then multiplied by the prime.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAsciiChar(a[i]) != lowerAsciiChar(b[i]))
            return false;
    return true;
}

std::size_t asciiPrefixLength(std::string_view bytes) {
    std::size_t i = 0;
    // Tests eight bytes at once. memcpy avoids misaligned reads, and byte order does not matter
    // because only the presence of a high bit is tested. The byte loop then finds the exact stop
    // or finishes a tail of fewer than eight bytes.
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i;
}

bool isValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Runs of ASCII are the common case.
        i += asciiPrefixLength(bytes.substr(i));
        if (i == n)
            break;
        const Decoded d = decodeUtf8(p, n, i);
        if (d.len == 0)
            return false;
        i += d.len;
    }
    return true;
}

// Returns the count of text bytes matched, or npos. The indexes advance separately because folded
// equals may differ in length. For example, prefix "É" (C3 89) against "é" (C3 A9) folds both to
// U+00E9 and returns 2.
std::size_t matchPrefixIgnoreCase(std::string_view text, std::string_view prefix) {
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* p = reinterpret_cast<const unsigned char*>(prefix.data());
    std::size_t ti = 0, pi = 0;
    while (pi < prefix.size()) {
        if (ti >= text.size())
            return std::string_view::npos;
        const Decoded a = decodeUtf8(t, text.size(), ti);
        const Decoded b = decodeUtf8(p, prefix.size(), pi);
        if (a.len == 0 || b.len == 0) {
            // Bytes that are not UTF-8 match only themselves.
            if (t[ti] != p[pi])
                return std::string_view::npos;
            ++ti;
            ++pi;
            continue;
        }
        if (a.cp != b.cp && foldCase(a.cp) != foldCase(b.cp))
            return std::string_view::npos;
        ti += a.len;
        pi += b.len;
    }
    return ti;
}

// Example: "aé" (61 C3 A9) with maxBytes 2. text[2] is A9, a continuation byte, so cut moves to 1;
// C3 is a lead byte, giving "a". text[cut] is in range because the size exceeds maxBytes.
std::string_view capUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    // Back to the first byte of the sequence the cut would split (a sequence has at most four).
    for (int step = 0; step < 3 && cut > 0; ++step) {
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80)
            break;
        --cut;
    }
    // Still on a continuation byte after three steps means more than three in a row, which no
    // sequence has.
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        cut = maxBytes; // not UTF-8 here: a plain byte cut
    return text.substr(0, cut);
}

// Bytes below 0x80 and from 0xA0 up map to the code point of the same value.
char32_t windows1252CodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return kCp1252High[byte - 0x80];
    return byte;
}

// The code point's range picks the length. For example, U+20AC gives E2, then 0x80|0x02 = 82, then
// 0x80|0x2C = AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    // High bytes expand to two or three bytes, so this is only an estimate; the string grows
    // further when needed.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else
            appendUtf8(out, windows1252CodePoint(b));
    }
    return out;
}

// A single bad byte sends the whole text down the Windows-1252 path. Any valid multi-byte sequence
// in it then becomes two to four separate characters.
std::string toUtf8Lenient(std::string_view bytes) {
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return windows1252ToUtf8(bytes);
}

} // namespace pellory
