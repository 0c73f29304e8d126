#pragma once
// Reading the weekly calendar document into a batch of events.

#include "feed/feed_batch.h"
#include "feed/feed_datetime.h"
#include "model/locale_formats.h"
#include "model/news.h"

#include <optional>
#include <string>
#include <string_view>

namespace pellory {

// Parses and walks one document. nullopt (with *error set) when the document cannot be loaded
// or has no root; an empty batch when there is no `event` child. External entities and DTDs
// are never loaded, and the parser never touches the network.
std::optional<FeedBatch> readFeed(std::string_view document, const LocaleFormats& formats,
                                  LocalTime now, std::string* error);

// A title and a currency longer than these are cut (on a character boundary), so that one fetch
// cannot blow up the cache, the settings file or the repaint.
inline constexpr std::size_t kMaxTitleBytes = 1024;
inline constexpr std::size_t kMaxCurrencyBytes = 16;
// The first `maxBytes` bytes of a field's text at most, cut where a UTF-8 character starts, with
// the blanks the cut leaves at the end removed. Text within the limit comes back unchanged.
std::string capFieldText(std::string_view text, std::size_t maxBytes);

} // namespace pellory
