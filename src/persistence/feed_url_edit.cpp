#include "persistence/feed_url_edit.h"

#include "model/text.h"
#include "persistence/settings_table.h"

#include <optional>
#include <vector>

namespace pellory {

namespace {

constexpr std::string_view kKey = kFeedUrlKey;
constexpr std::string_view kSection = kConfigSection;

struct Line {
    std::size_t begin; // first byte
    std::size_t stop;  // its line end (or the end of the text)
    std::size_t next;  // first byte of the next line
};

} // namespace

std::optional<std::string> feedUrlRefusal(std::string_view url) {
    if (url.empty())
        return "The address is empty.";
    // Blanks first: a pasted address with a blank before it is no wrong scheme.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f')
            return "The address must not hold blanks or control characters (write a blank as "
                   "%20).";
    const auto scheme = [url](std::string_view s) {
        return url.size() > s.size() && equalsIgnoreAsciiCase(url.substr(0, s.size()), s);
    };
    if (!scheme("http://") && !scheme("https://") && !scheme("file://"))
        return "The address must start with http://, https:// or file:// and name a place.";
    return std::nullopt;
}

bool acceptableFeedUrl(std::string_view url) {
    return !feedUrlRefusal(url);
}

std::string withFeedUrl(std::string_view text, std::string_view url) {
    // The lines as the load finds them: an editor's byte-order mark skipped, a NUL byte read as
    // a blank (which the trimming removes at a line's ends, and which keeps a name inside a line
    // from matching).
    const std::size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    const std::size_t limit = text.size();

    // The last "Config" section: its header line, its last entry line, its FeedURL lines.
    std::optional<Line> header;
    std::optional<Line> lastEntry;
    std::vector<Line> keys;
    bool inConfig = false;
    for (std::size_t pos = start; pos < limit;) {
        std::size_t stop = pos;
        while (stop < limit && text[stop] != '\n' && text[stop] != '\r')
            ++stop;
        const std::size_t next =
            stop + (stop + 1 < limit && text[stop] == '\r' && text[stop + 1] == '\n' ? 2 : 1);
        const Line line{pos, stop, next > limit ? limit : next};
        pos = next;
        const std::string_view body = trimControl(text.substr(line.begin, line.stop - line.begin));
        if (body.empty() || body.front() == ';')
            continue;
        if (body.size() >= 2 && body.front() == '[' && body.back() == ']') {
            inConfig =
                equalsIgnoreAsciiCase(trimControl(body.substr(1, body.size() - 2)), kSection);
            if (inConfig) {
                header = line;
                lastEntry.reset();
                keys.clear();
            }
            continue;
        }
        if (!inConfig)
            continue;
        lastEntry = line;
        const std::size_t equals = body.find('=');
        if (equals != std::string_view::npos &&
            equalsIgnoreAsciiCase(trimControl(body.substr(0, equals)), kKey))
            keys.push_back(line);
    }

    const std::string entry = std::string(kKey) + '=' + std::string(url);
    std::string out;
    out.reserve(text.size() + entry.size() + 16);
    if (!header) {
        if (url.empty())
            return std::string(text);
        // No section: a new one at the top, as the program writes its own.
        out.append(text.substr(0, start));
        out.append("[Config]\r\n").append(entry).append("\r\n\r\n");
        out.append(text.substr(start));
        return out;
    }
    if (url.empty()) {
        std::size_t from = 0;
        for (const Line& key : keys) {
            out.append(text.substr(from, key.begin - from));
            from = key.next;
        }
        out.append(text.substr(from));
        return out;
    }
    if (!keys.empty()) {
        const Line& key = keys.back();
        out.append(text.substr(0, key.begin)).append(entry).append(text.substr(key.stop));
        return out;
    }
    // After the section's last entry (or its header), with that line's own line end.
    const Line& after = lastEntry ? *lastEntry : *header;
    std::string_view lineEnd = text.substr(after.stop, after.next - after.stop);
    out.append(text.substr(0, after.next));
    if (lineEnd.empty()) {
        lineEnd = "\r\n";
        out.append(lineEnd);
    }
    out.append(entry).append(lineEnd).append(text.substr(after.next));
    return out;
}

} // namespace pellory
