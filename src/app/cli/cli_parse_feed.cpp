/*
 * Reads one feed, from a file or address or through a given transport, and prints its accepted
 * events either as one line each or as a JSON array, followed by a tally on the error stream. A
 * failed load and a feed that loaded but could not be read are told apart by fetched.loaded and
 * fetched.batch, and each ends with exit code 1. For JSON, a scratch AppState is filled from the
 * batch so that the shown-event rules can mark which event would be next.
 */
#include "app/cli/cli_commands.h"

#include "app/cli/cli_events.h"
#include "feed/download.h"
#include "model/local_time.h"
#include "persistence/settings_file.h"

#include <atomic>
#include <ostream>

namespace pellory::cli {

namespace {

// The batch as the companion's JSON: local times by the system's zone, and "next" on the event
// the window would highlight today with the default settings once the batch is merged.
void printBatchJson(std::ostream& out, const FeedBatch& batch, LocalTime now) {
    AppState state;
    for (const NewsEvent& n : batch.events)
        state.newsList.addEvent(n);
    // Sorted before shownEvents looks for the next event, so the marker is chosen from the list as
    // the window would hold it.
    state.newsList.sortAll();
    // Stays nullptr when today shows no next event; if several rows were flagged, the last one
    // wins.
    const NewsEvent* next = nullptr;
    for (const ShownEvent& shown : shownEvents(state, dayOf(now), now))
        if (shown.next)
            next = shown.news;

    std::vector<ShownEvent> events;
    // Events keep the batch's order. The flag is matched with sameEvent because next points into
    // state.newsList, not into batch.events.
    for (const NewsEvent& n : batch.events)
        events.push_back({&n, eventLocalTime(n, state), next != nullptr && sameEvent(n, *next)});
    printJson(out, events);
}

} // namespace

int runParseFeed(const std::string& source, const Clock& clock, const LocaleFormats& formats,
                 std::ostream& out, std::ostream& err, bool json, FeedTransport* transport) {
    AddressTransport byAddress(AddressTransport::Others::file);
    const std::atomic<bool> never{false};
    const FetchedFeed fetched =
        fetchFeed(transport ? *transport : byAddress, source, formats, clock.now(), never);
    const std::string name = transport ? std::string("standard input") : textField(source);
    if (!fetched.loaded) {
        err << "pellory-cli: cannot load " << name << ": " << textField(fetched.error) << '\n';
        return 1;
    }
    if (!fetched.batch) {
        err << "pellory-cli: cannot read " << name << ": " << textField(fetched.error) << '\n';
        return 1;
    }
    const FeedBatch& batch = *fetched.batch;
    if (json) {
        printBatchJson(out, batch, clock.now());
    } else {
        for (const NewsEvent& n : batch.events)
            out << textField(newsLine(n)) << '\n';
    }
    // The tally goes to err, so out holds nothing but the events or the JSON array.
    err << batch.events.size() << " accepted, " << batch.skipped << " skipped; "
        << (decideMerge(batch).merge ? "the batch would be merged"
                                     : "the batch would be dropped (five or fewer)")
        << '\n';
    return 0;
}

} // namespace pellory::cli
