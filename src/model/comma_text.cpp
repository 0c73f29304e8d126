/*
 * Turns a list of strings into one comma-separated text and back. writeCommaText joins items with
 * commas and quotes only the items that hold a byte 1..32, a comma or a quote. readCommaText
 * splits on commas and on runs of bytes 1..32 alike, which is why the writer must quote those
 * bytes; both take the rule from isSeparatorCode.
 */
#include "model/comma_text.h"

namespace pellory {

namespace {

bool isSeparatorCode(unsigned char c) {
    return c >= 1 && c <= 32;
}

bool needsQuotes(const std::string& item) {
    for (char ch : item) {
        const auto c = static_cast<unsigned char>(ch);
        if (isSeparatorCode(c) || c == ',' || c == '"')
            return true;
    }
    return false;
}

} // namespace

std::string writeCommaText(const std::vector<std::string>& items) {
    // Unquoted, a lone empty item would be the empty text, which reads back as no items at all.
    if (items.size() == 1 && items.front().empty())
        return "\"\"";
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        const std::string& item = items[i];
        if (!needsQuotes(item)) {
            out += item;
            continue;
        }
        out += '"';
        // Inner quotes are doubled: a"b becomes "a""b".
        for (char c : item) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

std::vector<std::string> readCommaText(std::string_view text) {
    // A NUL ends the text, as it ends a C string.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);

    std::vector<std::string> items;
    std::size_t pos = 0;
    const std::size_t n = text.size();
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    auto skipSeparators = [&] {
        while (pos < n && isSeparatorCode(at(pos)))
            ++pos;
    };

    skipSeparators();
    while (pos < n) {
        std::string item;
        if (text[pos] == '"') {
            ++pos;
            while (pos < n) {
                if (text[pos] == '"') {
                    // A doubled quote yields one quote. A single quote ends the item, and bytes
                    // right after it start a new item, so "a"b reads as a and b.
                    if (pos + 1 < n && text[pos + 1] == '"') {
                        item += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos; // the closing quote
                    break;
                }
                item += text[pos++];
            }
        } else {
            const std::size_t start = pos;
            while (pos < n && at(pos) > 32 && text[pos] != ',')
                ++pos;
            item.assign(text.substr(start, pos - start));
        }
        items.push_back(std::move(item));
        skipSeparators();
        // Only a comma that is the last byte adds an empty item: "a," gives a and an empty item,
        // but "a, " gives just a.
        if (pos < n && text[pos] == ',') {
            if (pos + 1 == n)
                items.emplace_back();
            ++pos;
            skipSeparators();
        }
    }
    return items;
}

} // namespace pellory
