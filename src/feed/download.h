#pragma once
// The one road of a feed fetch, for the window's worker, the companion and the tests alike:
// the transport brings the document, the reader turns it into a batch, the batch rule decides
// the merge. The fetch and the read may run on a worker thread; the merge runs where the state
// lives.

#include "feed/feed_batch.h"
#include "feed/transport.h"
#include "model/app_state.h"
#include "model/clock.h"
#include "model/locale_formats.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pellory {

struct FetchedFeed {
    bool loaded = false;                           // the transport brought a body
    std::optional<FeedBatch> batch;                // the body was read as a document
    std::string error;                             // why not, when there is no batch
    std::optional<std::int64_t> retryAfterSeconds; // the server asked to wait (429/503)
    long httpStatus = 0;                           // 0 for a file, or when none came
};

// Fetches `url` through `transport` and reads the document with the dates of `now`. Never
// throws: whatever goes wrong comes back as a reason.
FetchedFeed fetchFeed(FeedTransport& transport, const std::string& url,
                      const LocaleFormats& formats, LocalTime now, const std::atomic<bool>& cancel);

// A fetch and read as the refresh worker runs it, with the same promise as fetchFeed. Only
// fetchFeed needs libcurl and libxml2; the window fetches through the companion in a child
// process (child_fetch.h), so that neither ever loads into it.
using FeedFetch = std::function<FetchedFeed(const std::string& url, const LocaleFormats& formats,
                                            LocalTime now, const std::atomic<bool>& cancel)>;
// fetchFeed through `transport`, which must outlive the function.
FeedFetch fetchThrough(FeedTransport& transport);

// Merges a fetched batch by the batch rule. `merge` is false with the reason when the fetch
// failed or the batch was turned down; the state is then as it was.
MergeDecision applyFetch(AppState& state, const FetchedFeed& fetched, LocalTime now);

// fetchFeed of state.feedAddress(), then applyFetch, on the calling thread. True when the fetch
// was merged; otherwise the state is as it was and `error`, when given, says why.
bool downloadEvents(AppState& state, FeedTransport& transport, const LocaleFormats& formats,
                    const Clock& clock, std::string* error = nullptr);

} // namespace pellory
