/*
 * Runs one transport fetch, parses its body, and returns both as a FetchedFeed with a reason
 * whenever it fails: a transport failure, a body that is no feed, or a thrown exception.
 * fetchThrough wraps a transport as a FeedFetch, and downloadEvents runs one fetch to the end and
 * applies it to the state at once.
 */
#include "feed/download.h"

#include "feed/feed_reader.h"

#include <exception>

namespace pellory {

FetchedFeed fetchFeed(FeedTransport& transport, const std::string& url,
                      const LocaleFormats& formats, LocalTime now,
                      const std::atomic<bool>& cancel) {
    FetchedFeed out;
    // A transport or the parser may run out of memory; the caller gets a reason either way.
    try {
        FetchResult fetched = transport.fetch(url, cancel);
        out.httpStatus = fetched.httpStatus;
        if (!fetched.ok) {
            out.error = fetched.error.empty() ? "the fetch failed" : fetched.error;
            out.retryAfterSeconds = fetched.retryAfterSeconds;
            return out;
        }
        // Set before parsing, so a body that parses to nothing reads as unreadable rather than as
        // no body.
        out.loaded = true;
        std::string reason;
        out.batch = readFeed(fetched.body, formats, now, &reason);
        if (!out.batch)
            out.error = reason;
    } catch (const std::exception& e) {
        out.batch.reset();
        out.error = std::string("the fetch failed: ") + e.what();
    } catch (...) {
        out.batch.reset();
        out.error = "the fetch failed";
    }
    return out;
}

FeedFetch fetchThrough(FeedTransport& transport) {
    // Captures the transport by reference, so it must outlive the returned fetch.
    return [&transport](const std::string& url, const LocaleFormats& formats, LocalTime now,
                        const std::atomic<bool>& cancel) {
        return fetchFeed(transport, url, formats, now, cancel);
    };
}

bool downloadEvents(AppState& state, FeedTransport& transport, const LocaleFormats& formats,
                    const Clock& clock, std::string* error) {
    const std::atomic<bool> never{false};
    const LocalTime now = clock.now();
    const MergeDecision decision =
        applyFetch(state, fetchFeed(transport, state.feedAddress(), formats, now, never), now);
    if (error != nullptr)
        *error = decision.reason;
    return decision.merge;
}

} // namespace pellory
