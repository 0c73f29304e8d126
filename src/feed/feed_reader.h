#pragma once
// Reading the weekly calendar document into events, and merging a fetch into the cache.

#include "feed/feed_datetime.h"
#include "feed/transport.h"
#include "model/app_state.h"
#include "model/clock.h"
#include "model/locale_formats.h"
#include "model/news.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellory {

struct FeedBatch {
    std::vector<TNews> events; // accepted events, in feed order
    int skipped = 0;           // elements walked as events but not accepted
};

// Parses and walks one document. nullopt (with *error set) when the document cannot be loaded
// or has no root; an empty batch when there is no `event` child. External entities and DTDs
// are never loaded, and the parser never touches the network.
std::optional<FeedBatch> readFeed(std::string_view document, const LocaleFormats& formats,
                                  TDateTime now, std::string* error);

// A title and a currency longer than these are cut (on a character boundary), so that one fetch
// cannot blow up the cache, the settings file or the repaint.
inline constexpr std::size_t kMaxTitleBytes = 1024;
inline constexpr std::size_t kMaxCurrencyBytes = 16;
// The first `maxBytes` bytes of a field's text at most, cut where a UTF-8 character starts, with
// the blanks the cut leaves at the end removed. Text within the limit comes back unchanged.
std::string capFieldText(std::string_view text, std::size_t maxBytes);

// "High" 3, "Medium" 2, "Low" 1, "Holiday" 4, any other text 0; exact case.
std::uint8_t impactFromText(std::string_view text);

// A fetch counts only when it brought six or more events: then each is added in feed order,
// the list is sorted and LastUpdate := now, and the result is true. Otherwise nothing changes.
inline constexpr std::size_t kMinAcceptedEvents = 6;
bool mergeBatch(AppState& state, const FeedBatch& batch, TDateTime now);
// Why mergeBatch turned the batch down.
std::string batchRejectionReason(const FeedBatch& batch);

// Synchronous fetch + read + merge (the companion and tests). True when the fetch was accepted;
// any failure leaves the state as it was and, when `error` is given, says why.
bool downloadnews(AppState& state, FeedTransport& transport, const LocaleFormats& formats,
                  const Clock& clock);
bool downloadnews(AppState& state, FeedTransport& transport, const LocaleFormats& formats,
                  const Clock& clock, std::string* error);

} // namespace pellory
