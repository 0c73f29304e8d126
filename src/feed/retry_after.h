#pragma once
// The Retry-After header of a 429 or 503 answer.

#include <cstdint>
#include <optional>
#include <string_view>

namespace pellory {

// Delay seconds ("120") or an HTTP date, relative to `nowUnixSeconds` (the answer's own Date
// header when it has one, so a skewed local clock does not matter). A date in the past gives 0.
// nullopt when the value is neither.
std::optional<std::int64_t> parseRetryAfter(std::string_view value, std::int64_t nowUnixSeconds);

// An HTTP date (IMF-fixdate, RFC 850 or asctime form) as Unix seconds; nullopt when unreadable.
std::optional<std::int64_t> parseHttpDate(std::string_view value);

} // namespace pellory
