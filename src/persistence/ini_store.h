#pragma once
// The settings file held in memory: read whole when created, read and changed in memory, and
// written back only on request. The text rules are those of the files the program has always
// written, so that any such file reads the same.

#include "model/large_allocation.h"
#include "model/text.h"
#include "persistence/atomic_file.h"
#include "persistence/large_buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellory {

// A file that cannot be read or written; what() is the text shown to the user.
class IniFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Integer text as the file holds it: decimal with an optional sign, or hexadecimal after "$",
// "0x" or "0X" (also after a sign). Hexadecimal gives the bit pattern, so $FFFFFFFF is -1.
// Anything else, blanks included, or a value out of range gives nullopt.
std::optional<std::int32_t> parseIniInteger(std::string_view text);
std::optional<std::int64_t> parseIniInteger64(std::string_view text);

// Two upper-case hexadecimal digits per byte.
std::string encodeHexBytes(std::string_view bytes);
// Pairs of hexadecimal digits in either case; an odd last digit is ignored. Decoding stops at
// the first pair that is not two hexadecimal digits, keeping the bytes before it.
std::string decodeHexBytes(std::string_view hex);

// Sections written straight into the text of a file being saved, after the store's own: a save
// that rewrites thousands of entries need not hold each of them in the store first. The text is
// what the store's writes would give: "[name]" and every entry on lines of their own, an empty
// line after each section, CR LF after every line, CR, LF and NUL in names and values as blanks.
class SectionWriter {
public:
    void section(std::string_view name);
    // An entry is its key(), its value added in pieces, then endEntry().
    void key(std::string_view name);
    // `alsoBlank` becomes a blank as well.
    void value(std::string_view text, char alsoBlank = '\0');
    // Text the program made itself (digits, separators), which holds none of those bytes.
    void valueVerbatim(std::string_view text) { put(text); }
    // Two upper-case hexadecimal digits per byte.
    void valueHex(std::string_view bytes);
    void endEntry();
    void entry(std::string_view name, std::string_view text) {
        key(name);
        value(text);
        endEntry();
    }

private:
    friend class IniStore;
    explicit SectionWriter(FileSink& sink) : sink_(sink) {}
    // The text goes to the file a block at a time, as soon as the block is full.
    static constexpr std::size_t kBlock = 64 * 1024;
    // Room for `size` bytes (at most kBlock), after handing the file what the block holds.
    char* room(std::size_t size) {
        if (size > kBlock - used_)
            flush();
        char* const at = buffer_ + used_;
        used_ += size;
        return at;
    }
    void flush();
    void put(std::string_view text);
    // Most pieces are a few bytes: copied with fixed-size moves rather than a call.
    static void copyText(char* out, std::string_view text) {
        const char* in = text.data();
        const std::size_t n = text.size();
        if (n > 16)
            std::memcpy(out, in, n);
        else if (n >= 8)
            copyEnds<8>(out, in, n);
        else if (n >= 4)
            copyEnds<4>(out, in, n);
        else if (n > 0) {
            out[0] = in[0];
            out[n / 2] = in[n / 2];
            out[n - 1] = in[n - 1];
        }
    }
    // The first and the last N of n bytes (N <= n <= 2N), which between them cover all.
    template <std::size_t N> static void copyEnds(char* out, const char* in, std::size_t n) {
        char head[N], tail[N];
        std::memcpy(head, in, N);
        std::memcpy(tail, in + n - N, N);
        std::memcpy(out, head, N);
        std::memcpy(out + n - N, tail, N);
    }
    // The empty line that closes the last section, and the last block.
    void finish();

    FileSink& sink_;
    std::size_t used_ = 0;
    bool inSection_ = false;
    char buffer_[kBlock];
};

// Not for use from several threads at once, reads included: a lookup may build an index.
class IniStore {
public:
    IniStore() = default;
    IniStore(IniStore&&) = default;
    IniStore& operator=(IniStore&&) = default;
    IniStore(const IniStore&) = delete;
    IniStore& operator=(const IniStore&) = delete;
    // Reads the whole file. A missing file gives an empty store; a file that exists but cannot
    // be read throws IniFileError: Cannot open file "<full path>". <reason>
    explicit IniStore(std::string fileName);
    // The same, as if every copy of the sections named in `leaveOut` were erased right after the
    // read; their lines are skipped without being split, which a save that rewrites its large
    // sections wants.
    IniStore(std::string fileName, std::initializer_list<std::string_view> leaveOut);
    // A store parsed from text, written back (if ever) to `fileName`.
    static IniStore fromText(std::string_view text, std::string fileName = {},
                             std::initializer_list<std::string_view> leaveOut = {});

    const std::string& fileName() const { return fileName_; }

    // Names of sections and keys compare without regard to ASCII letter case; where a name
    // occurs more than once, the last occurrence is the one read, replaced and erased.
    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    // Lines of the section (entries, and lines that are none); 0 for a missing section. An upper
    // bound for whatever a walk over its entries collects.
    std::size_t lineCount(std::string_view section) const;
    // Calls f(name, value) for every entry of the section, in file order.
    template <typename F> void forEachEntry(std::string_view section, F&& f) const {
        if (const Section* s = findSection(section))
            for (const Line& line : s->lines)
                if (line.entry)
                    f(line.name, line.value);
    }
    // The same for every section of that name in file order, not only the last: f(copy, name,
    // value), copy counting those sections from 0.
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
    // The file's bytes as they were read.
    std::string_view sourceText() const { return {source_.data(), sourceSize_}; }

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t def) const;
    std::int64_t readInt64(std::string_view section, std::string_view key, std::int64_t def) const;
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    // Missing key or empty value: no bytes.
    std::string readBytes(std::string_view section, std::string_view key) const;

    // Replaces the key's line where it stands (spelt as given here) or appends it to the
    // section; a missing section is added after the last one. CR, LF and NUL in names and
    // values become blanks, so a value can never break out into lines of its own.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int32_t value);
    void writeInt64(std::string_view section, std::string_view key, std::int64_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    void writeBytes(std::string_view section, std::string_view key, std::string_view bytes);

    void eraseSection(std::string_view section);

    // The file as written back: every section in order as "[name]", its lines, an empty line;
    // CR LF after every line.
    std::string text() const;
    // Replaces the file with text() atomically. Throws IniFileError:
    // Cannot create file "<full path>". <reason>
    void updateFile() const;
    void updateFile(FileOps& ops) const;
    // The same with the sections `more` writes after text(); none of them may be in the store.
    // Running out of memory while the text is made leaves the file as it was and throws
    // IniFileError too.
    using MoreSections = std::function<void(SectionWriter&)>;
    void updateFile(const MoreSections& more) const;
    void updateFile(const MoreSections& more, FileOps& ops) const;

private:
    // Positions of names in a list, found by name without regard to ASCII case; a name set
    // again points at its newest position. Open addressing: no allocation per entry.
    class NameIndex {
    public:
        template <typename NameAt>
        std::optional<std::size_t> find(std::string_view name, const NameAt& nameAt) const;
        template <typename NameAt>
        void set(std::string_view name, std::size_t pos, const NameAt& nameAt);
        void clear();

    private:
        template <typename NameAt> void grow(const NameAt& nameAt);
        std::vector<std::size_t> slots_; // 0: empty, else position + 1
        std::size_t count_ = 0;
        unsigned shift_ = 64;
    };

    // Every name and value is a view into the text read or into `owned_`; neither moves
    // while the store lives, also when the store itself is moved.
    struct Line {
        std::string_view name; // the whole line when it is no entry
        std::string_view value;
        bool entry = true;
    };
    // A section's lines. Those read stay where the read put them, in one array for the whole
    // file, until the section grows; then they move to a block of the section's own. A fresh
    // block costs a page fault per 4 KiB, and a read must not make one per growing section.
    class LineList {
    public:
        LineList() = default;
        LineList(Line* first, std::size_t count) : data_(first), size_(count), capacity_(count) {}
        LineList(LineList&& other) noexcept { *this = std::move(other); }
        LineList& operator=(LineList&& other) noexcept;
        ~LineList() { release(); }

        std::size_t size() const { return size_; }
        Line& operator[](std::size_t i) { return data_[i]; }
        const Line& operator[](std::size_t i) const { return data_[i]; }
        Line* begin() { return data_; }
        Line* end() { return data_ + size_; }
        const Line* begin() const { return data_; }
        const Line* end() const { return data_ + size_; }
        void push_back(const Line& line) {
            if (size_ == capacity_)
                grow(std::max<std::size_t>(16, 2 * capacity_));
            data_[size_++] = line;
        }

    private:
        void grow(std::size_t capacity);
        void release() noexcept;
        Line* data_ = nullptr;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
        bool owned_ = false;
    };
    // A section's index is built on its first lookup once it is large, so that a load that
    // walks its big sections line by line never pays for one.
    struct Section {
        std::string_view name;
        LineList lines;
        mutable NameIndex index;
        mutable bool indexed = false;
    };
    static const Line* lastEntry(const Section& s, std::string_view key);
    static void buildIndex(const Section& s);

    void parse(std::string_view text, std::initializer_list<std::string_view> leaveOut = {});
    // The length of text(), and text() written at `out`.
    std::size_t textSize() const;
    void writeText(char* out) const;
    // writeString with the value already held by the store.
    void writeOwned(std::string_view section, std::string_view key, std::string_view text);
    std::optional<std::size_t> sectionPos(std::string_view name) const;
    const Section* findSection(std::string_view name) const;
    Section& sectionForWrite(std::string_view name);
    void reindexSections();
    // Room for `size` bytes of text written into the store, in blocks that never move.
    char* ownedSpace(std::size_t size);
    // A copy of `text` with CR, LF and NUL made blanks.
    std::string_view ownSanitized(std::string_view text);
    std::string fullPath() const;

    std::string fileName_;
    // The text read; a file of settings is large enough for a block of its own (see
    // model/large_allocation.h).
    LargeBuffer source_;
    std::size_t sourceSize_ = 0;
    // The lines read, every section's in one run (see LineList).
    std::vector<Line, LargeAllocator<Line>> readLines_;
    std::vector<LargeBuffer> owned_;
    char* ownedNext_ = nullptr;
    std::size_t ownedLeft_ = 0;
    std::size_t ownedBlock_ = 0;
    std::vector<Section> sections_;
    NameIndex sectionIndex_;
};

} // namespace pellory
