#include "persistence/ini_store.h"

#include "model/hex.h"
#include "model/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pellory {

namespace {

std::uint64_t foldHash(std::string_view s) {
    std::uint64_t h = 14695981039346656037u;
    for (const char c : s) {
        h ^= static_cast<unsigned char>(lowerAsciiChar(c));
        h *= 1099511628211u;
    }
    return h * 0x9E3779B97F4A7C15u;
}

// Unsigned magnitude with the sign and the radix prefix taken apart; nullopt when the text is
// not a number or the magnitude passes `limit`.
struct Magnitude {
    std::uint64_t value = 0;
    bool negative = false;
    bool hex = false;
};

std::optional<Magnitude> readMagnitude(std::string_view s, std::uint64_t decLimit,
                                       std::uint64_t hexLimit) {
    Magnitude m;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        m.negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (!s.empty() && s[0] == '$') {
        m.hex = true;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        m.hex = true;
        s.remove_prefix(2);
    }
    if (s.empty())
        return std::nullopt;
    const std::uint64_t limit = m.hex ? hexLimit : decLimit;
    const unsigned radix = m.hex ? 16 : 10;
    for (const char c : s) {
        const int d = m.hex ? hexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0)
            return std::nullopt;
        if (m.value > (limit - static_cast<unsigned>(d)) / radix)
            return std::nullopt;
        m.value = m.value * radix + static_cast<unsigned>(d);
    }
    return m;
}

// Decimal text of an integer, in a buffer of the caller's.
struct Decimal {
    template <typename Int> explicit Decimal(Int v) {
        size = static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
    }
    std::string_view view() const { return {buf, size}; }
    char buf[24];
    std::size_t size;
};

std::string systemReason(int error) {
    return std::generic_category().message(error);
}

} // namespace

std::optional<std::int32_t> parseIniInteger(std::string_view text) {
    const auto m = readMagnitude(text, 2147483648u, 0xFFFFFFFFu);
    if (!m)
        return std::nullopt;
    if (m->hex) {
        std::uint32_t bits = static_cast<std::uint32_t>(m->value);
        if (m->negative)
            bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }
    if (m->negative)
        return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(m->value));
    if (m->value > 2147483647u)
        return std::nullopt;
    return static_cast<std::int32_t>(m->value);
}

std::optional<std::int64_t> parseIniInteger64(std::string_view text) {
    const auto m = readMagnitude(text, 9223372036854775808u, 0xFFFFFFFFFFFFFFFFu);
    if (!m)
        return std::nullopt;
    if (m->hex) {
        std::uint64_t bits = m->value;
        if (m->negative)
            bits = 0u - bits;
        return static_cast<std::int64_t>(bits);
    }
    if (m->negative)
        return static_cast<std::int64_t>(0u - m->value);
    if (m->value > 9223372036854775807u)
        return std::nullopt;
    return static_cast<std::int64_t>(m->value);
}

namespace {
// The two digits of every byte, so that a byte costs one lookup: notes are megabytes of them.
constexpr auto kHexOfByte = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> t{};
    for (std::size_t b = 0; b < 256; ++b)
        t[b] = {digits[b >> 4], digits[b & 15]};
    return t;
}();

// Writes 2 * bytes.size() characters at `out`.
void encodeHexInto(std::string_view bytes, char* out) {
#ifdef __SSE2__
    // Sixteen bytes at a time: each nibble becomes '0' + nibble, plus 7 from 10 on ('A' - '9'
    // - 1), and the high and low digits are interleaved.
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i seven = _mm_set1_epi8(7);
    const auto digits = [&](__m128i nibbles) {
        const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(nibbles, nine), seven);
        return _mm_add_epi8(_mm_add_epi8(nibbles, zero), letters);
    };
    while (bytes.size() >= 16) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
        const __m128i high = digits(_mm_and_si128(_mm_srli_epi16(in, 4), low4));
        const __m128i low = digits(_mm_and_si128(in, low4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(high, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(high, low));
        bytes.remove_prefix(16);
        out += 32;
    }
#endif
    for (const char c : bytes) {
        std::memcpy(out, kHexOfByte[static_cast<unsigned char>(c)].data(), 2);
        out += 2;
    }
}
} // namespace

std::string encodeHexBytes(std::string_view bytes) {
    std::string out(bytes.size() * 2, '\0');
    encodeHexInto(bytes, out.data());
    return out;
}

namespace {
// The byte of every pair of hexadecimal digits, looked up by the pair's two bytes at once; -1
// for a pair that is not two digits. Notes are megabytes of pairs.
const std::array<std::int16_t, 65536>& hexPairs() {
    static const auto table = [] {
        std::array<std::int16_t, 65536> t;
        for (int first = 0; first < 256; ++first)
            for (int second = 0; second < 256; ++second) {
                const int hi = hexDigit(static_cast<char>(first));
                const int lo = hexDigit(static_cast<char>(second));
                t[static_cast<std::size_t>(first | second << 8)] =
                    static_cast<std::int16_t>((hi | lo) < 0 ? -1 : hi << 4 | lo);
            }
        return t;
    }();
    return table;
}
} // namespace

std::string decodeHexBytes(std::string_view hex) {
    std::string out(hex.size() / 2, '\0');
    const auto& pairs = hexPairs();
    const auto* in = reinterpret_cast<const unsigned char*>(hex.data());
    std::size_t i = 0;
#ifdef __SSE2__
    // Sixteen digits at a time while all are digits; a block with anything else is left to the
    // pair by pair loop below, which stops at the right place.
    const auto inRange = [](__m128i v, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(high + 1)), v));
    };
    for (; i + 8 <= out.size(); i += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        const __m128i lower = _mm_or_si128(chars, _mm_set1_epi8(0x20));
        const __m128i digit = inRange(chars, '0', '9');
        const __m128i letter = inRange(lower, 'a', 'f');
        if (_mm_movemask_epi8(_mm_or_si128(digit, letter)) != 0xFFFF)
            break;
        const __m128i values =
            _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(chars, _mm_set1_epi8('0'))),
                         _mm_and_si128(letter, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
        // Each 16-bit lane holds a pair: the high digit in its low byte.
        const __m128i bytes =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x0F)), 4),
                         _mm_srli_epi16(values, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out.data() + i),
                         _mm_packus_epi16(bytes, _mm_setzero_si128()));
    }
#endif
    for (; i < out.size(); ++i) {
        const std::int16_t byte = pairs[static_cast<std::size_t>(in[2 * i] | in[2 * i + 1] << 8)];
        if (byte < 0) {
            out.resize(i);
            break;
        }
        out[i] = static_cast<char>(byte);
    }
    return out;
}

template <typename NameAt>
std::optional<std::size_t> IniStore::NameIndex::find(std::string_view name,
                                                     const NameAt& nameAt) const {
    if (slots_.empty())
        return std::nullopt;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = foldHash(name) >> shift_; slots_[i] != 0; i = (i + 1) & mask)
        if (equalsIgnoreAsciiCase(nameAt(slots_[i] - 1), name))
            return slots_[i] - 1;
    return std::nullopt;
}

template <typename NameAt>
void IniStore::NameIndex::set(std::string_view name, std::size_t pos, const NameAt& nameAt) {
    if ((count_ + 1) * 2 > slots_.size())
        grow(nameAt);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = foldHash(name) >> shift_;
    for (; slots_[i] != 0; i = (i + 1) & mask) {
        if (equalsIgnoreAsciiCase(nameAt(slots_[i] - 1), name)) {
            slots_[i] = pos + 1;
            return;
        }
    }
    slots_[i] = pos + 1;
    ++count_;
}

template <typename NameAt> void IniStore::NameIndex::grow(const NameAt& nameAt) {
    std::vector<std::size_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
    shift_ = static_cast<unsigned>(64 - std::countr_zero(slots_.size()));
    const std::size_t mask = slots_.size() - 1;
    for (const std::size_t slot : old) {
        if (slot == 0)
            continue;
        std::size_t i = foldHash(nameAt(slot - 1)) >> shift_;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void IniStore::NameIndex::clear() {
    slots_.clear();
    count_ = 0;
    shift_ = 64;
}

IniStore::IniStore(std::string fileName) : IniStore(std::move(fileName), {}) {}

IniStore::IniStore(std::string fileName, std::initializer_list<std::string_view> leaveOut)
    : fileName_(std::move(fileName)) {
    const int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        throw IniFileError("Cannot open file \"" + fullPath() + "\". " + systemReason(errno));
    }
    struct stat st;
    std::size_t expected = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        expected = static_cast<std::size_t>(st.st_size);
    // Read straight into a buffer nothing fills first; a file that grows meanwhile is read to
    // its end.
    std::size_t capacity = expected + 1;
    LargeBuffer data(capacity);
    std::size_t size = 0;
    for (;;) {
        if (size == capacity) {
            capacity = capacity * 2 + 65536;
            LargeBuffer grown(capacity);
            std::memcpy(grown.data(), data.data(), size);
            data = std::move(grown);
        }
        const ssize_t n = ::read(fd, data.data() + size, capacity - size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            throw IniFileError("Cannot open file \"" + fullPath() + "\". " + systemReason(error));
        }
        if (n == 0)
            break;
        size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    source_ = std::move(data);
    sourceSize_ = size;
    parse({source_.data(), size}, leaveOut);
}

IniStore IniStore::fromText(std::string_view text, std::string fileName,
                            std::initializer_list<std::string_view> leaveOut) {
    IniStore store;
    store.fileName_ = std::move(fileName);
    store.source_ = LargeBuffer(text.size());
    store.sourceSize_ = text.size();
    if (!text.empty())
        std::memcpy(store.source_.data(), text.data(), text.size());
    store.parse({store.source_.data(), text.size()}, leaveOut);
    return store;
}

namespace {
// Where the line that starts at `pos` ends (its CR or LF, or `end`) and its first "=" (null when
// it has none): one pass, sixteen bytes at a time, where a line costs a call per search.
struct LineScan {
    const char* stop;
    const char* equals;
};

LineScan scanLine(const char* pos, const char* end) {
    const char* equals = nullptr;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i eq = _mm_set1_epi8('=');
    for (; end - pos >= 16; pos += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pos));
        const unsigned breaks = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
        unsigned equalSigns =
            equals ? 0u : static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, eq)));
        if (breaks != 0) {
            const int at = std::countr_zero(breaks);
            // Only a "=" before the line's end is its own.
            equalSigns &= (1u << at) - 1;
            if (equalSigns != 0)
                equals = pos + std::countr_zero(equalSigns);
            return {pos + at, equals};
        }
        if (equalSigns != 0)
            equals = pos + std::countr_zero(equalSigns);
    }
#endif
    for (; pos < end; ++pos) {
        if (*pos == '\n' || *pos == '\r')
            return {pos, equals};
        if (*pos == '=' && !equals)
            equals = pos;
    }
    return {end, equals};
}

// CR and LF bytes in the text, sixteen at a time.
std::size_t countLineEnds(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    // Per-byte counters (a match is -1, so subtracting counts up), summed before they can wrap.
    while (i + 16 <= text.size()) {
        __m128i counters = _mm_setzero_si128();
        for (int round = 0; round < 255 && i + 16 <= text.size(); ++round, i += 16) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            counters = _mm_sub_epi8(
                counters, _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
        }
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < text.size(); ++i)
        count += text[i] == '\n' || text[i] == '\r' ? 1 : 0;
    return count;
}

// The start of the first line from `pos` (itself a line's start) whose first byte after bytes
// 0..32 is "[": no other line can be a section header, so a section left out is passed over at
// the speed of memchr.
const char* nextBracketLine(const char* pos, const char* end) {
    for (const char* from = pos; from < end;) {
        const auto* bracket = static_cast<const char*>(std::memchr(from, '[', end - from));
        if (!bracket)
            return end;
        const char* start = bracket;
        while (start > pos && start[-1] != '\n' && start[-1] != '\r' && isControlOrBlank(start[-1]))
            --start;
        if (start == pos || start[-1] == '\n' || start[-1] == '\r')
            return start;
        from = bracket + 1;
    }
    return end;
}
} // namespace

void IniStore::parse(std::string_view text, std::initializer_list<std::string_view> leaveOut) {
    // An editor's byte-order mark would otherwise hide the first section header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    // Room for every line at once: no more than there are line ends, plus the last line. A read
    // that leaves sections out keeps few of them, so it grows the list instead.
    readLines_.clear();
    readLines_.reserve(leaveOut.size() == 0 ? countLineEnds(text) + 1 : 64);

    // Each section's lines are one run of readLines_, handed to it once the list stops moving.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t current = kNone;
    std::vector<std::size_t> firstLines;
    bool skipping = false;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* pos = begin;
    while (pos < end) {
        if (skipping && (pos = nextBracketLine(pos, end)) == end)
            break;
        // A line ends at LF, CR LF or a CR alone.
        const LineScan scan = scanLine(pos, end);
        const char* const stop = scan.stop;
        const std::string_view line = trimControl(std::string_view(pos, stop - pos));
        pos = stop + (stop + 1 < end && stop[0] == '\r' && stop[1] == '\n' ? 2 : 1);

        if (line.empty() || line.front() == ';')
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = kNone;
            const std::string_view name = trimControl(line.substr(1, line.size() - 2));
            skipping = std::any_of(leaveOut.begin(), leaveOut.end(), [name](std::string_view out) {
                return equalsIgnoreAsciiCase(name, out);
            });
            if (skipping)
                continue;
            sections_.push_back(Section{name, {}, {}, false});
            current = sections_.size() - 1;
            firstLines.push_back(readLines_.size());
            sectionIndex_.set(name, current, [this](std::size_t i) { return sections_[i].name; });
            continue;
        }
        if (current == kNone)
            continue;
        // Trimming takes no "=" away, so the first one of the raw line is the line's.
        if (!scan.equals)
            readLines_.push_back(Line{line, {}, false});
        else
            readLines_.push_back(
                Line{trimControlEnd(std::string_view(line.data(), scan.equals - line.data())),
                     trimControl(std::string_view(scan.equals + 1, stop - scan.equals - 1)), true});
    }
    firstLines.push_back(readLines_.size());
    for (std::size_t k = 0; k < sections_.size(); ++k)
        sections_[k].lines =
            LineList(readLines_.data() + firstLines[k], firstLines[k + 1] - firstLines[k]);
}

IniStore::LineList& IniStore::LineList::operator=(LineList&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

void IniStore::LineList::grow(std::size_t capacity) {
    Line* const grown = LargeAllocator<Line>().allocate(capacity);
    std::copy(data_, data_ + size_, grown);
    release();
    data_ = grown;
    capacity_ = capacity;
    owned_ = true;
}

void IniStore::LineList::release() noexcept {
    if (owned_)
        LargeAllocator<Line>().deallocate(data_, capacity_);
    owned_ = false;
}

std::optional<std::size_t> IniStore::sectionPos(std::string_view name) const {
    return sectionIndex_.find(name, [this](std::size_t k) { return sections_[k].name; });
}

const IniStore::Section* IniStore::findSection(std::string_view name) const {
    const auto i = sectionPos(name);
    return i ? &sections_[*i] : nullptr;
}

IniStore::Section& IniStore::sectionForWrite(std::string_view name) {
    if (const auto i = sectionPos(name))
        return sections_[*i];
    sections_.push_back(Section{ownSanitized(name), {}, {}, true});
    sectionIndex_.set(sections_.back().name, sections_.size() - 1,
                      [this](std::size_t i) { return sections_[i].name; });
    return sections_.back();
}

void IniStore::reindexSections() {
    sectionIndex_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i)
        sectionIndex_.set(sections_[i].name, i,
                          [this](std::size_t k) { return sections_[k].name; });
}

char* IniStore::ownedSpace(std::size_t size) {
    if (size > ownedLeft_) {
        ownedBlock_ = std::min<std::size_t>(std::max<std::size_t>(ownedBlock_ * 2, 4096), 2 << 20);
        const std::size_t block = std::max(size, ownedBlock_);
        owned_.emplace_back(block);
        ownedNext_ = owned_.back().data();
        ownedLeft_ = block;
    }
    char* const at = ownedNext_;
    ownedNext_ += size;
    ownedLeft_ -= size;
    return at;
}

std::string_view IniStore::ownSanitized(std::string_view text) {
    char* const out = ownedSpace(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        out[i] = c == '\r' || c == '\n' || c == '\0' ? ' ' : c;
    }
    return {out, text.size()};
}

bool IniStore::sectionExists(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool IniStore::valueExists(std::string_view section, std::string_view key) const {
    return find(section, key).has_value();
}

std::size_t IniStore::lineCount(std::string_view section) const {
    const Section* s = findSection(section);
    return s ? s->lines.size() : 0;
}

void IniStore::buildIndex(const Section& s) {
    for (std::size_t i = 0; i < s.lines.size(); ++i)
        if (s.lines[i].entry)
            s.index.set(s.lines[i].name, i, [&s](std::size_t k) { return s.lines[k].name; });
    s.indexed = true;
}

const IniStore::Line* IniStore::lastEntry(const Section& s, std::string_view key) {
    // A few lines are searched faster than indexed.
    if (!s.indexed && s.lines.size() <= 32) {
        for (std::size_t i = s.lines.size(); i-- > 0;)
            if (s.lines[i].entry && equalsIgnoreAsciiCase(s.lines[i].name, key))
                return &s.lines[i];
        return nullptr;
    }
    if (!s.indexed)
        buildIndex(s);
    const auto i = s.index.find(key, [&s](std::size_t k) { return s.lines[k].name; });
    return i ? &s.lines[*i] : nullptr;
}

std::optional<std::string_view> IniStore::find(std::string_view section,
                                               std::string_view key) const {
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    const Line* line = lastEntry(*s, key);
    if (!line)
        return std::nullopt;
    return line->value;
}

std::string IniStore::readString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    return std::string(find(section, key).value_or(def));
}

std::int32_t IniStore::readInteger(std::string_view section, std::string_view key,
                                   std::int32_t def) const {
    const auto value = find(section, key);
    if (!value)
        return def;
    return parseIniInteger(*value).value_or(def);
}

std::int64_t IniStore::readInt64(std::string_view section, std::string_view key,
                                 std::int64_t def) const {
    const auto value = find(section, key);
    if (!value)
        return def;
    return parseIniInteger64(*value).value_or(def);
}

bool IniStore::readBool(std::string_view section, std::string_view key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

std::string IniStore::readBytes(std::string_view section, std::string_view key) const {
    const auto value = find(section, key);
    return value ? decodeHexBytes(*value) : std::string();
}

void IniStore::writeString(std::string_view section, std::string_view key, std::string_view value) {
    writeOwned(section, key, ownSanitized(value));
}

void IniStore::writeOwned(std::string_view section, std::string_view key, std::string_view text) {
    Section& s = sectionForWrite(section);
    if (!s.indexed)
        buildIndex(s);
    const auto nameAt = [&s](std::size_t k) { return s.lines[k].name; };
    const std::string_view name = ownSanitized(key);
    if (const auto i = s.index.find(name, nameAt)) {
        s.lines[*i].name = name;
        s.lines[*i].value = text;
        return;
    }
    s.lines.push_back({name, text, true});
    s.index.set(name, s.lines.size() - 1, nameAt);
}

void IniStore::writeInteger(std::string_view section, std::string_view key, std::int32_t value) {
    writeString(section, key, Decimal(value).view());
}

void IniStore::writeInt64(std::string_view section, std::string_view key, std::int64_t value) {
    writeString(section, key, Decimal(value).view());
}

void IniStore::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniStore::writeBytes(std::string_view section, std::string_view key, std::string_view bytes) {
    // Hexadecimal digits need no sanitizing.
    char* const hex = ownedSpace(bytes.size() * 2);
    encodeHexInto(bytes, hex);
    writeOwned(section, key, {hex, bytes.size() * 2});
}

void IniStore::eraseSection(std::string_view section) {
    const auto i = sectionPos(section);
    if (!i)
        return;
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(*i));
    reindexSections();
}

std::size_t IniStore::textSize() const {
    std::size_t size = 0;
    for (const Section& s : sections_) {
        size += s.name.size() + 6;
        for (const Line& line : s.lines)
            size += line.name.size() + (line.entry ? line.value.size() + 1 : 0) + 2;
    }
    return size;
}

void IniStore::writeText(char* out) const {
    const auto put = [&out](std::string_view s) {
        // An empty view may have no data at all, which memcpy must not be given.
        if (s.empty())
            return;
        std::memcpy(out, s.data(), s.size());
        out += s.size();
    };
    for (const Section& s : sections_) {
        put("[");
        put(s.name);
        put("]\r\n");
        for (const Line& line : s.lines) {
            put(line.name);
            if (line.entry) {
                put("=");
                put(line.value);
            }
            put("\r\n");
        }
        put("\r\n");
    }
}

std::string IniStore::text() const {
    std::string out(textSize(), '\0');
    writeText(out.data());
    return out;
}

void IniStore::updateFile() const {
    FileOps ops;
    updateFile(ops);
}

void IniStore::updateFile(FileOps& ops) const {
    updateFile(nullptr, ops);
}

void IniStore::updateFile(const MoreSections& more) const {
    FileOps ops;
    updateFile(more, ops);
}

void IniStore::updateFile(const MoreSections& more, FileOps& ops) const {
    std::error_code ec;
    try {
        ec = replaceFileAtomically(
            fileName_,
            [&](FileSink& sink) {
                {
                    LargeBuffer own(textSize());
                    writeText(own.data());
                    sink.write({own.data(), own.size()});
                }
                if (more) {
                    SectionWriter out(sink);
                    more(out);
                    out.finish();
                }
            },
            ops);
    } catch (const std::bad_alloc&) {
        ec = std::make_error_code(std::errc::not_enough_memory);
    } catch (const std::length_error&) {
        ec = std::make_error_code(std::errc::not_enough_memory);
    }
    if (ec)
        throw IniFileError("Cannot create file \"" + fullPath() + "\". " + ec.message());
}

void SectionWriter::flush() {
    sink_.write({buffer_, used_});
    used_ = 0;
}

void SectionWriter::put(std::string_view text) {
    while (text.size() > kBlock) {
        put(text.substr(0, kBlock));
        text.remove_prefix(kBlock);
    }
    copyText(room(text.size()), text);
}

void SectionWriter::section(std::string_view name) {
    if (inSection_)
        put("\r\n");
    put("[");
    value(name);
    put("]\r\n");
    inSection_ = true;
}

void SectionWriter::key(std::string_view name) {
    value(name);
    put("=");
}

namespace {
constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
// Whether any of the eight bytes of `word` is `c`.
constexpr bool hasByte(std::uint64_t word, char c) {
    const std::uint64_t x = word ^ (kEveryByte * static_cast<unsigned char>(c));
    return ((x - kEveryByte) & ~x & (kEveryByte << 7)) != 0;
}

// A byte that a value cannot hold as it is: CR, LF, NUL, and `also`.
constexpr bool isUnfit(char c, char also) {
    return c == '\r' || c == '\n' || c == '\0' || c == also;
}

// Whether one of the eight bytes is one.
constexpr bool hasUnfit(std::uint64_t word, char also) {
    return hasByte(word, '\r') || hasByte(word, '\n') || hasByte(word, '\0') || hasByte(word, also);
}

// The same for `n` bytes, read from where they come from (the copy just written would be read
// back before its stores have landed). Such bytes are rare: the text is looked at in words of
// eight or sixteen bytes, the last one overlapping the one before.
bool hasUnfit(const char* in, std::size_t n, char also) {
    if (n < 4)
        return std::any_of(in, in + n, [also](char c) { return isUnfit(c, also); });
    if (n < 8) {
        std::uint32_t head, tail;
        std::memcpy(&head, in, 4);
        std::memcpy(&tail, in + n - 4, 4);
        return hasUnfit(head | std::uint64_t{tail} << 32, also);
    }
#ifdef __SSE2__
    if (n >= 16) {
        const __m128i a = _mm_set1_epi8(also);
        const auto unfit = [&](std::size_t at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
            const __m128i hit = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                             _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, a)));
            return _mm_movemask_epi8(hit) != 0;
        };
        for (std::size_t i = 0; i + 16 <= n; i += 16)
            if (unfit(i))
                return true;
        return unfit(n - 16);
    }
#endif
    const auto word = [in](std::size_t at) {
        std::uint64_t w;
        std::memcpy(&w, in + at, 8);
        return w;
    };
    for (std::size_t i = 0; i + 8 <= n; i += 8)
        if (hasUnfit(word(i), also))
            return true;
    return hasUnfit(word(n - 8), also);
}
} // namespace

void SectionWriter::value(std::string_view text, char alsoBlank) {
    while (text.size() > kBlock) {
        value(text.substr(0, kBlock), alsoBlank);
        text.remove_prefix(kBlock);
    }
    if (text.empty())
        return;
    char* const out = room(text.size());
    copyText(out, text);
    if (!hasUnfit(text.data(), text.size(), alsoBlank))
        return;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (isUnfit(out[i], alsoBlank))
            out[i] = ' ';
}

void SectionWriter::valueHex(std::string_view bytes) {
    while (bytes.size() > kBlock / 2) {
        valueHex(bytes.substr(0, kBlock / 2));
        bytes.remove_prefix(kBlock / 2);
    }
    encodeHexInto(bytes, room(bytes.size() * 2));
}

void SectionWriter::endEntry() {
    put("\r\n");
}

void SectionWriter::finish() {
    if (inSection_)
        put("\r\n");
    inSection_ = false;
    flush();
}

std::string IniStore::fullPath() const {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(fileName_, ec);
    return ec ? fileName_ : absolute.string();
}

} // namespace pellory
