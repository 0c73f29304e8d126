/*
 * Loads the settings file into one byte buffer and parses it into sections of lines whose names
 * and values are views into that buffer. Lookups answer from the last matching section and entry.
 * Text written later is copied into a list of owned strings, so its views also stay valid. The
 * constructor and fromText both run parse() before any lookup. Writes change only the in-memory
 * sections until updateFile renders them as CR LF text and replaces the file atomically.
 */
#include "persistence/ini_store.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <iterator>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace pellory {

IniStore::IniStore(std::string fileName) : fileName_(std::move(fileName)) {
    const auto fail = [this](int error) {
        return IniFileError("Cannot open file \"" + absolutePath(fileName_) + "\". " +
                            std::generic_category().message(error));
    };
    // Links by the save's rule; a link it may not follow is not opened at all.
    const int fd = ::open(resolveSymlinks(fileName_).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // A missing file, or a missing directory on the path, leaves the store empty; any other open
    // error throws with the absolute path.
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        throw fail(errno);
    }
    struct stat st;
    // The size only reserves room: the loop below still reads until read returns 0.
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes_.reserve(static_cast<std::size_t>(st.st_size));
    char block[64 * 1024];
    // An interrupted read is retried; any other error closes the descriptor before throwing.
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) != 0;) {
        if (n > 0) {
            bytes_.insert(bytes_.end(), block, block + n);
        } else if (errno != EINTR) {
            const int error = errno;
            ::close(fd);
            throw fail(error);
        }
    }
    ::close(fd);
    parse();
}

IniStore IniStore::fromText(std::string_view text, std::string fileName) {
    IniStore store;
    store.fileName_ = std::move(fileName);
    store.bytes_.assign(text.begin(), text.end());
    store.parse();
    return store;
}

void IniStore::parse() {
    // The raw text is copied to original_ only when a NUL is present, so sourceText still returns
    // the bytes as read.
    if (std::find(bytes_.begin(), bytes_.end(), '\0') != bytes_.end()) {
        original_.assign(bytes_.data(), bytes_.size());
        std::replace(bytes_.begin(), bytes_.end(), '\0', ' ');
    }
    std::string_view text(bytes_.data(), bytes_.size());
    // An editor's byte-order mark would otherwise hide the first section header.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // The next CR and the next LF, each looked for again only once the lines have passed it: a
    // file of LF lines is not searched to its end for a CR at every line.
    std::size_t cr = text.find('\r');
    std::size_t lf = text.find('\n');
    Section* current = nullptr;
    for (std::size_t pos = 0; pos < text.size();) {
        // A search that returned npos is never repeated, because npos is never below pos.
        if (cr < pos)
            cr = text.find('\r', pos);
        if (lf < pos)
            lf = text.find('\n', pos);
        const std::size_t stop = std::min({cr, lf, text.size()});
        const std::string_view line = trimControl(text.substr(pos, stop - pos));
        // A CR directly followed by LF counts as one line end: for "a", CR, LF, "b", cr is 1, lf
        // is 2, stop is 1 and pos jumps to 3. A lone CR or LF advances pos by one.
        pos = stop + (stop == cr && lf == cr + 1 ? 2 : 1);
        if (line.empty() || line.front() == ';')
            continue;
        // A header needs both brackets, so "[]" opens a section with an empty name. Content before
        // the first header finds current null and is dropped.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = &sections_.emplace_back(trimControl(line.substr(1, line.size() - 2)));
        } else if (current) {
            // The split is at the first '=', so "a=b=c" gives the name a and the value b=c.
            const auto equals = line.find('=');
            if (equals == std::string_view::npos)
                current->lines.push_back({line, {}, false});
            else
                current->lines.push_back({trimControl(line.substr(0, equals)),
                                          trimControl(line.substr(equals + 1)), true});
        }
    }
}

std::size_t IniStore::lastSection(std::string_view name) const {
    for (std::size_t i = sections_.size(); i-- > 0;)
        if (equalsIgnoreAsciiCase(sections_[i].name, name))
            return i;
    return sections_.size();
}

const IniStore::Section* IniStore::findSection(std::string_view name) const {
    const std::size_t i = lastSection(name);
    return i < sections_.size() ? &sections_[i] : nullptr;
}

std::size_t IniStore::lineCount(std::string_view section) const {
    const Section* s = findSection(section);
    return s ? s->lines.size() : 0;
}

std::optional<std::string_view> IniStore::find(std::string_view section,
                                               std::string_view key) const {
    // Both the section and the entry are searched from the back, so the last copy of a section and
    // the last line of a repeated key are the ones read.
    if (const Section* s = findSection(section))
        for (auto line = s->lines.rbegin(); line != s->lines.rend(); ++line)
            if (line->entry && equalsIgnoreAsciiCase(line->name, key))
                return line->value;
    return std::nullopt;
}

std::string IniStore::readString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    return std::string(find(section, key).value_or(def));
}

std::int32_t IniStore::readInteger(std::string_view section, std::string_view key,
                                   std::int32_t def) const {
    const auto value = find(section, key);
    return value ? parseIniInteger(*value).value_or(def) : def;
}

bool IniStore::readBool(std::string_view section, std::string_view key, bool def) const {
    // def is passed on as 1 or 0, so a missing or unreadable value returns def unchanged.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

std::string_view IniStore::keep(std::string_view text) {
    // written_ is a list, so adding strings never moves earlier ones, and the views already handed
    // out stay valid.
    std::string& kept = written_.emplace_back(text);
    // find() is memchr: most values, hex digits above all, hold none of these bytes.
    for (const char unfit : {'\r', '\n', '\0'})
        for (auto at = kept.find(unfit); at != std::string::npos; at = kept.find(unfit, at + 1))
            kept[at] = ' ';
    return kept;
}

IniStore::Section& IniStore::sectionToWrite(std::string_view name) {
    const std::size_t i = lastSection(name);
    return i < sections_.size() ? sections_[i] : sections_.emplace_back(keep(name));
}

void IniStore::writeString(std::string_view section, std::string_view key, std::string_view value) {
    Section& s = sectionToWrite(section);
    // The key is kept as given, so replacing an existing line also replaces the spelling of its
    // name.
    const Line line{keep(key), keep(value), true};
    for (auto old = s.lines.rbegin(); old != s.lines.rend(); ++old)
        if (old->entry && equalsIgnoreAsciiCase(old->name, line.name)) {
            *old = line;
            return;
        }
    s.lines.push_back(line);
}

void IniStore::appendEntry(std::string_view section, std::string_view key, std::string_view value) {
    sectionToWrite(section).lines.push_back({keep(key), keep(value), true});
}

void IniStore::writeInteger(std::string_view section, std::string_view key, std::int64_t value) {
    char digits[24];
    writeString(section, key, {digits, std::to_chars(digits, std::end(digits), value).ptr});
}

void IniStore::eraseSection(std::string_view section) {
    const std::size_t i = lastSection(section);
    if (i < sections_.size())
        sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
}

std::string IniStore::text() const {
    std::size_t size = 0;
    for (const Section& s : sections_) {
        // A section takes six bytes beyond its name: the brackets, CR LF after the header, and the
        // CR LF of its closing empty line. A line takes three: '=' and CR LF.
        size += s.name.size() + 6;
        for (const Line& line : s.lines)
            size += line.name.size() + line.value.size() + 3;
    }
    std::string out;
    out.reserve(size);
    for (const Section& s : sections_) {
        out.append("[").append(s.name).append("]\r\n");
        for (const Line& line : s.lines) {
            // Comment lines, empty lines and a byte-order mark were never stored by parse, so they
            // are not written back.
            out += line.name;
            if (line.entry)
                out.append("=").append(line.value);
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
    std::error_code ec;
    try {
        // Building text() can fail to allocate; both allocation errors become not_enough_memory,
        // so every failure leaves this method as IniFileError.
        ec = replaceFileAtomically(fileName_, text(), ops);
    } catch (const std::bad_alloc&) {
        ec = std::make_error_code(std::errc::not_enough_memory);
    } catch (const std::length_error&) {
        ec = std::make_error_code(std::errc::not_enough_memory);
    }
    if (ec)
        throw IniFileError("Cannot create file \"" + absolutePath(fileName_) + "\". " +
                           ec.message());
}

} // namespace pellory
