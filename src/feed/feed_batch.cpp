#include "feed/feed_batch.h"

namespace pellory {

MergeDecision decideMerge(const FeedBatch& batch) {
    if (batch.events.size() >= kMinAcceptedEvents)
        return {true, {}};
    return {false, "the feed held " + std::to_string(batch.events.size()) +
                       " usable events; at least " + std::to_string(kMinAcceptedEvents) +
                       " are needed"};
}

bool mergeBatch(AppState& state, const FeedBatch& batch, LocalTime now) {
    if (!decideMerge(batch).merge)
        return false;
    for (const NewsEvent& news : batch.events)
        state.newsList.addEvent(news);
    state.newsList.sortAll();
    state.lastUpdate = now;
    return true;
}

void capBatch(FeedBatch& batch, std::size_t cap) {
    if (batch.events.size() <= cap)
        return;
    // The merge adds in feed order and drops the oldest entry past the cap: the last `cap`
    // events are the ones that stay.
    const std::size_t drop = batch.events.size() - cap;
    batch.events.erase(batch.events.begin(),
                       batch.events.begin() + static_cast<std::ptrdiff_t>(drop));
    batch.events.shrink_to_fit();
    batch.leftOut += drop;
}

} // namespace pellory
