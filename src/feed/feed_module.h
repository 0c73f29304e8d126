#pragma once
// The fetch's half that needs libcurl and libxml2 (and through them the TLS, Kerberos and LDAP
// libraries): a module of its own that the window loads at its first fetch, so that a start does
// not load, relocate and page in some thirty libraries before its first line of main.

#include "feed/download.h"

#include <string>
#include <vector>

namespace pellory {

inline constexpr char kFeedModuleFile[] = "libpellory-feed.so";
// The module's one entry: stores in `out` a fetch over the network and from file: addresses.
// The number changes whenever what crosses (FeedFetch and the types it carries) changes.
inline constexpr char kFeedModuleEntry[] = "pellory_feed_fetch_v1";
using FeedModuleEntry = void (*)(FeedFetch* out);

// A fetch that loads the module from the first of `folders` that has it, at its first call (on
// the worker's thread), and then fetches through it. Without a module every call is a failed
// fetch that says why. The module stays loaded for the life of the process.
FeedFetch feedModuleFetch(std::vector<std::string> folders);

// Where this program's module is: its own folder (a build tree), then the installed library
// folder relative to it.
std::vector<std::string> feedModuleFolders();

} // namespace pellory
