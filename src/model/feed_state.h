#pragma once
// What the status row's tooltip and `pellory-cli status` say about the feed.

#include "model/datetime.h"
#include "model/locale_formats.h"

#include <optional>
#include <string>

namespace pellory {

struct FeedState {
    std::string address;
    LocalTime lastUpdate = kTimeZero; // the last accepted fetch; kTimeZero means never
    bool fetching = false;
    std::string lastError;            // why the last try failed; empty when it did not
    std::optional<LocalTime> nextTry; // when the next try comes after a failure
};

// "Feed: <address>" and "Last accepted fetch: <date and time>" (or "never").
std::string feedSourceLines(const std::string& address, LocalTime lastUpdate,
                            const LocaleFormats& formats);

// The two lines above, then "Fetching now", or after a failure its reason as a sentence and
// when the next try comes: "Could not connect to ...; next try in 30 s".
std::string feedStateText(const FeedState& feed, LocalTime now, const LocaleFormats& formats);

} // namespace pellory
