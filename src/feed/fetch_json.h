#pragma once
// A fetch's result as the one JSON object that `pellory-cli fetch --json` prints and the window
// reads back from its child process:
//
//   {"format": 1, "outcome": "read" | "unreadable" | "failed",
//    "events": [{"title", "currency", "timestamp" (Unix seconds), "impact" (0-4),
//                "forecast", "previous"}, ...],
//    "accepted": N, "skipped": N, "leftOut": N (accepted events not reported: past the cache's
//    size), "httpStatus": N, "retryAfterSeconds": N or null,
//    "error": "why, in plain words" (empty when read)}
//
// "read" carries the document's events (whether they are enough to merge is the window's rule);
// "unreadable" a body that is no feed; "failed" no body at all.

#include "feed/download.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pellory {

inline constexpr int kFetchJsonFormat = 1;

std::string fetchedToJson(const FetchedFeed& fetched);

// The result, or nullopt with `why` when the text is not such an object (or of another format).
std::optional<FetchedFeed> fetchedFromJson(std::string_view text, std::string& why);

} // namespace pellory
