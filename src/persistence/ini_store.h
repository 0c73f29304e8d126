#pragma once
// The settings file held in memory: read whole when created, read and changed in memory, and
// written back only on request. Its text rules are those of every file the program has written:
// - A line ends at CR LF, CR or LF. A NUL byte reads as a blank; a byte-order mark at the very
//   start is skipped.
// - Lines are trimmed of bytes 0 to 32 at both ends; empty lines and lines starting with ";"
//   are skipped.
// - "[name]" opens a section, its name trimmed; a repeated name opens another copy of it.
//   Lines before the first header are skipped.
// - In a section, a line with "=" is an entry, split at its first "=", name and value trimmed;
//   a line without one is kept but found by no lookup.
// - Names compare without regard to ASCII letter case. Where a name occurs more than once, the
//   last occurrence is read, replaced and erased.
// - Written back: each section as "[name]", its lines, an empty line; CR LF after every line.
//   CR, LF and NUL written into a name or value become blanks.

#include "persistence/atomic_file.h"
#include "persistence/ini_values.h"

#include "model/text.h"

#include <cstdint>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pellory {

// A file that cannot be read or written; what() is the text shown to the user.
class IniFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniStore {
public:
    IniStore() = default;
    // Reads the whole file. A missing file gives an empty store; a file that exists but cannot
    // be read throws IniFileError: Cannot open file "<full path>". <reason>
    explicit IniStore(std::string fileName);
    // A store parsed from text, written back (if ever) to `fileName`.
    static IniStore fromText(std::string_view text, std::string fileName = {});

    // The file's bytes as they were read, NUL bytes included.
    std::string_view sourceText() const {
        return original_.empty() ? std::string_view(bytes_.data(), bytes_.size()) : original_;
    }

    bool sectionExists(std::string_view section) const { return findSection(section); }
    bool valueExists(std::string_view section, std::string_view key) const {
        return find(section, key).has_value();
    }
    // Lines of the section (entries, and lines that are none); 0 for a missing section.
    std::size_t lineCount(std::string_view section) const;
    // Calls f(copy, name, value) for every entry of every copy of the section in file order,
    // copy counting those sections from 0.
    template <typename F> void forEachEntryOfEveryCopy(std::string_view section, F&& f) const {
        std::size_t copy = 0;
        for (const Section& s : sections_) {
            if (!equalsIgnoreAsciiCase(s.name, section))
                continue;
            for (const Line& line : s.lines)
                if (line.entry)
                    f(copy, line.name, line.value);
            ++copy;
        }
    }
    std::optional<std::string_view> find(std::string_view section, std::string_view key) const;

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // An empty or unreadable value gives the default.
    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t def) const;
    // An integer; any value but 0 is true.
    bool readBool(std::string_view section, std::string_view key, bool def) const;

    // Replaces the key's line where it stands (spelt as given here) or appends it to the
    // section; a missing section is added after the last one.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int64_t value);
    void writeBool(std::string_view section, std::string_view key, bool value) {
        writeString(section, key, value ? "1" : "0");
    }
    // Adds the entry at the end of the section without looking for an earlier line of that
    // name: a section written anew holds thousands, and no name comes twice.
    void appendEntry(std::string_view section, std::string_view key, std::string_view value);
    void eraseSection(std::string_view section);

    // The file as written back.
    std::string text() const;
    // Replaces the file atomically with text().
    // Throws IniFileError: Cannot create file "<full path>". <reason>
    void updateFile() const;
    void updateFile(FileOps& ops) const;

private:
    // Names and values are views into bytes_ or written_, which never move: also not when the
    // store itself is moved.
    struct Line {
        std::string_view name; // the whole line when it is no entry
        std::string_view value;
        bool entry = true;
    };
    struct Section {
        explicit Section(std::string_view n) : name(n) {}
        std::string_view name;
        std::vector<Line> lines;
    };
    void parse();
    // Index of the last section of that name; sections_.size() when there is none.
    std::size_t lastSection(std::string_view name) const;
    const Section* findSection(std::string_view name) const;
    // The last section of that name, added after the last section when there is none.
    Section& sectionToWrite(std::string_view name);
    // A copy of `text` kept by the store, with CR, LF and NUL made blanks.
    std::string_view keep(std::string_view text);

    std::string fileName_;
    // The text read, a NUL read as a blank; the bytes as read when there was one.
    std::vector<char> bytes_;
    std::string original_;
    std::list<std::string> written_;
    std::vector<Section> sections_;
};

} // namespace pellory
