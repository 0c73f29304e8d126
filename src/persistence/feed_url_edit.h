#pragma once
// Setting the feed's address in the settings file without an editor: only the line of
// FeedURL in "Config" changes, every other byte stays as the user left it.

#include <optional>
#include <string>
#include <string_view>

namespace pellory {

// Whether `url` may be the feed's address: http, https or file, and nothing the file's line
// rules would change (no control characters, no blanks that the read would trim).
bool acceptableFeedUrl(std::string_view url);
// Why `url` may not be the feed's address, in one line; nullopt when it may.
std::optional<std::string> feedUrlRefusal(std::string_view url);

// The settings file's text with FeedURL of its "Config" section (the last such section, the
// one the load reads) set to `url`, or removed when `url` is empty. A set replaces the key's
// last line where it stands, or adds one after the section's last entry; a missing section is
// added at the top. A removal takes out every FeedURL line of that section. Everything else,
// line ends included, is kept byte for byte. The lines are found by the loader's rules
// (ini_store.h), so the load reads back exactly the address set here.
std::string withFeedUrl(std::string_view text, std::string_view url);

} // namespace pellory
