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

} // namespace pellory
