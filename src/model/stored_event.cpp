#include "model/stored_event.h"

namespace pellory {

namespace {

// The file turns CR, LF and NUL into blanks when writing and "|" would split the line; the
// other control bytes go the same way so that no title depends on what a line can carry.
void blankControls(std::string& text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '|')
            c = ' ';
    }
}

} // namespace

bool toStoredForm(NewsEvent& news) {
    blankControls(news.title);
    blankControls(news.country);
    // The title starts the line's value, whose leading blanks the file's reading trims.
    news.title.erase(0, news.title.find_first_not_of(' '));
    if (news.title.empty())
        return false;
    // Lines hold whole Unix seconds.
    news.datetime = fromUnixSeconds(toUnixSeconds(news.datetime));
    return true;
}

} // namespace pellory
