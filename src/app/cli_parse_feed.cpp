/*
 * Loads a feed from an http or https address through CurlTransport, whose cancel flag is never
 * set, or from a local file otherwise. It then parses the feed with readFeed and prints the
 * accepted events, one newsLine each or as JSON. A load or parse failure writes a message to err
 * and returns 1. Otherwise err gets the accepted and skipped counts and whether the batch would be
 * merged, and the status is 0.
 */
#include "app/cli_commands.h"

#include "app/cli_events.h"
#include "feed/feed_reader.h"
#include "feed/transport.h"
#include "model/local_time.h"
#include "persistence/settings_file.h"

#include <atomic>
#include <ostream>

namespace pellory::cli {

namespace {

// The batch as the companion's JSON: local times by the system's zone, and "next" on the event
// the window would highlight today with the default settings once the batch is merged.
void printBatchJson(std::ostream& out, const FeedBatch& batch, TDateTime now) {
    // A throwaway state holding only this batch, so that shownEvents can pick the event to mark as
    // next.
    AppState state;
    for (const TNews& n : batch.events)
        addnews(state.newsList, n);
    state.newsList.sortAll();
    // If several shown entries carry next, the last one seen wins.
    const TNews* next = nullptr;
    for (const ShownEvent& shown : shownEvents(state, datePart(now), now))
        if (shown.next)
            next = shown.news;

    std::vector<ShownEvent> events;
    for (const TNews& n : batch.events)
        events.push_back({&n, eventLocalTime(n, state), next != nullptr && sameEvent(n, *next)});
    printJson(out, events);
}

} // namespace

int runParseFeed(const std::string& source, const Clock& clock, const LocaleFormats& formats,
                 std::ostream& out, std::ostream& err, bool json) {
    const bool remote = source.starts_with("http://") || source.starts_with("https://");
    FetchResult fetched;
    if (remote) {
        CurlTransport transport;
        const std::atomic<bool> cancel{false};
        fetched = transport.fetch(source, cancel);
    } else {
        fetched = readFeedFile(source);
    }
    if (!fetched.ok) {
        err << "pellory-cli: cannot load " << source << ": " << fetched.error << '\n';
        return 1;
    }

    std::string error;
    const auto batch = readFeed(fetched.body, formats, clock.now(), &error);
    if (!batch) {
        err << "pellory-cli: cannot read " << source << ": " << error << '\n';
        return 1;
    }
    if (json) {
        printBatchJson(out, *batch, clock.now());
    } else {
        for (const TNews& n : batch->events)
            out << newsLine(n) << '\n';
    }
    // More than five accepted events are merged: 5 gives dropped, 6 gives merged.
    const bool merged = batch->events.size() > 5;
    err << batch->events.size() << " accepted, " << batch->skipped << " skipped; "
        << (merged ? "the batch would be merged" : "the batch would be dropped (five or fewer)")
        << '\n';
    return 0;
}

} // namespace pellory::cli
