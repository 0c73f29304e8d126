/*
 * Turns a Retry-After header value into a wait in seconds. A value of digits alone is the delay
 * itself; any other value goes to libcurl's date parser and becomes the seconds from the given now
 * until that date, never below zero.
 */
#include "feed/retry_after.h"
#include "model/text.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace pellory {

std::optional<std::int64_t> parseHttpDate(std::string_view value) {
    value = trimControl(value);
    // Values longer than 64 characters are refused before they are copied and parsed.
    if (value.empty() || value.size() > 64)
        return std::nullopt;
    const std::string copy(value); // curl_getdate wants a terminated string
    const time_t t = curl_getdate(copy.c_str(), nullptr);
    // curl_getdate reports an unreadable date as -1.
    if (t == static_cast<time_t>(-1))
        return std::nullopt;
    return static_cast<std::int64_t>(t);
}

std::optional<std::int64_t> parseRetryAfter(std::string_view value, std::int64_t nowUnixSeconds) {
    value = trimControl(value);
    if (value.empty())
        return std::nullopt;
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int64_t seconds = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        // Too many digits for int64 still ask for a wait, so they give the largest value rather
        // than none.
        if (ec == std::errc::result_out_of_range)
            return std::numeric_limits<std::int64_t>::max();
        if (ec != std::errc() || end != value.data() + value.size())
            return std::nullopt;
        return seconds;
    }
    const auto when = parseHttpDate(value);
    if (!when)
        return std::nullopt;
    // Both are well inside the range of time_t, so the difference cannot overflow.
    return std::max<std::int64_t>(0, *when - nowUnixSeconds);
}

} // namespace pellory
