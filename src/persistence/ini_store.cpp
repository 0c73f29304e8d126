#include "persistence/ini_store.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pellory {

namespace {

constexpr unsigned char foldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

std::string_view trimmed(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return s.substr(b, e - b);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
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

std::string sanitized(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return out;
}

template <typename Int> std::string decimal(Int v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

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

std::string encodeHexBytes(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out(bytes.size() * 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[2 * i] = digits[b >> 4];
        out[2 * i + 1] = digits[b & 15];
    }
    return out;
}

std::string decodeHexBytes(std::string_view hex) {
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]);
        const int lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::size_t IniStore::FoldHash::operator()(std::string_view s) const noexcept {
    std::size_t h = 14695981039346656037u;
    for (const char c : s) {
        h ^= foldAscii(static_cast<unsigned char>(c));
        h *= 1099511628211u;
    }
    return h;
}

bool IniStore::FoldEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(static_cast<unsigned char>(a[i])) !=
            foldAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

IniStore::IniStore(std::string fileName) : fileName_(std::move(fileName)) {
    const int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        throw IniFileError("Cannot open file \"" + fullPath() + "\". " + systemReason(errno));
    }
    std::string data;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        data.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            throw IniFileError("Cannot open file \"" + fullPath() + "\". " + systemReason(error));
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    parse(data);
}

IniStore IniStore::fromText(std::string_view text, std::string fileName) {
    IniStore store;
    store.fileName_ = std::move(fileName);
    store.parse(text);
    return store;
}

void IniStore::parse(std::string_view text) {
    // An editor's byte-order mark would otherwise hide the first section header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);

    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        const std::string_view line = trimmed(text.substr(pos, end - pos));
        pos = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);

        if (line.empty() || line.front() == ';')
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            Section s;
            s.name = std::string(trimmed(line.substr(1, line.size() - 2)));
            sections_.push_back(std::move(s));
            current = &sections_.back();
            sectionIndex_[current->name] = sections_.size() - 1;
            continue;
        }
        if (!current)
            continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            current->lines.push_back({std::string(line), {}, false});
            continue;
        }
        Line entry{std::string(trimmed(line.substr(0, eq))),
                   std::string(trimmed(line.substr(eq + 1))), true};
        current->index[entry.name] = current->lines.size();
        current->lines.push_back(std::move(entry));
    }
}

const IniStore::Section* IniStore::findSection(std::string_view name) const {
    const auto it = sectionIndex_.find(name);
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

IniStore::Section& IniStore::sectionForWrite(std::string_view name) {
    if (const auto it = sectionIndex_.find(name); it != sectionIndex_.end())
        return sections_[it->second];
    Section s;
    s.name = sanitized(name);
    sections_.push_back(std::move(s));
    sectionIndex_[sections_.back().name] = sections_.size() - 1;
    return sections_.back();
}

void IniStore::reindexSections() {
    sectionIndex_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i)
        sectionIndex_[sections_[i].name] = i;
}

bool IniStore::sectionExists(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool IniStore::valueExists(std::string_view section, std::string_view key) const {
    return find(section, key).has_value();
}

std::vector<std::string_view> IniStore::keys(std::string_view section) const {
    std::vector<std::string_view> names;
    if (const Section* s = findSection(section)) {
        names.reserve(s->lines.size());
        for (const Line& line : s->lines)
            if (line.entry)
                names.push_back(line.name);
    }
    return names;
}

std::optional<std::string_view> IniStore::find(std::string_view section,
                                               std::string_view key) const {
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    const auto it = s->index.find(key);
    if (it == s->index.end())
        return std::nullopt;
    return std::string_view(s->lines[it->second].value);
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

TDateTime IniStore::readDate(std::string_view section, std::string_view key, TDateTime def,
                             const LocaleFormats& formats) const {
    const auto value = find(section, key);
    if (!value || value->empty())
        return def;
    return formats.parseDate(*value).value_or(def);
}

TDateTime IniStore::readDateTime(std::string_view section, std::string_view key, TDateTime def,
                                 const LocaleFormats& formats) const {
    const auto value = find(section, key);
    if (!value || value->empty())
        return def;
    return formats.parseDateTime(*value).value_or(def);
}

std::string IniStore::readBytes(std::string_view section, std::string_view key) const {
    const auto value = find(section, key);
    return value ? decodeHexBytes(*value) : std::string();
}

void IniStore::writeString(std::string_view section, std::string_view key, std::string_view value) {
    Section& s = sectionForWrite(section);
    if (const auto it = s.index.find(key); it != s.index.end()) {
        Line& line = s.lines[it->second];
        line.name = sanitized(key);
        line.value = sanitized(value);
        return;
    }
    Line line{sanitized(key), sanitized(value), true};
    s.index[line.name] = s.lines.size();
    s.lines.push_back(std::move(line));
}

void IniStore::writeInteger(std::string_view section, std::string_view key, std::int32_t value) {
    writeString(section, key, decimal(value));
}

void IniStore::writeInt64(std::string_view section, std::string_view key, std::int64_t value) {
    writeString(section, key, decimal(value));
}

void IniStore::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniStore::writeDate(std::string_view section, std::string_view key, TDateTime value,
                         const LocaleFormats& formats) {
    writeString(section, key, formats.formatDate(value));
}

void IniStore::writeDateTime(std::string_view section, std::string_view key, TDateTime value,
                             const LocaleFormats& formats) {
    writeString(section, key, formats.formatDateTime(value));
}

void IniStore::writeBytes(std::string_view section, std::string_view key, std::string_view bytes) {
    writeString(section, key, encodeHexBytes(bytes));
}

void IniStore::eraseSection(std::string_view section) {
    const auto it = sectionIndex_.find(section);
    if (it == sectionIndex_.end())
        return;
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(it->second));
    reindexSections();
}

std::string IniStore::text() const {
    std::size_t size = 0;
    for (const Section& s : sections_) {
        size += s.name.size() + 6;
        for (const Line& line : s.lines)
            size += line.name.size() + line.value.size() + 3;
    }
    std::string out;
    out.reserve(size);
    for (const Section& s : sections_) {
        out += '[';
        out += s.name;
        out += "]\r\n";
        for (const Line& line : s.lines) {
            out += line.name;
            if (line.entry) {
                out += '=';
                out += line.value;
            }
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

void IniStore::updateFile() const {
    FileOps ops;
    updateFile(ops);
}

void IniStore::updateFile(FileOps& ops) const {
    if (const std::error_code ec = replaceFileAtomically(fileName_, text(), ops))
        throw IniFileError("Cannot create file \"" + fullPath() + "\". " + ec.message());
}

std::string IniStore::fullPath() const {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(fileName_, ec);
    return ec ? fileName_ : absolute.string();
}

} // namespace pellory
