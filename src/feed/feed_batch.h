#pragma once
// One fetch's events, and the rule that decides whether they are merged into the cache.

#include "model/app_state.h"
#include "model/datetime.h"
#include "model/news.h"

#include <cstddef>
#include <string>
#include <vector>

namespace pellory {

struct FeedBatch {
    std::vector<NewsEvent> events; // accepted events, in feed order
    int skipped = 0;               // elements walked as events but not accepted
    std::size_t leftOut = 0;       // accepted, but left out: the merge would not keep them
};

// Leaves the events the merge keeps in a cache of `cap` (the last ones, in feed order), so that
// a feed of any length costs no more than a full cache; the rest are counted in leftOut.
void capBatch(FeedBatch& batch, std::size_t cap = NewsList::kMaxNews);

// A fetch counts only when it brought six or more events.
inline constexpr std::size_t kMinAcceptedEvents = 6;

struct MergeDecision {
    bool merge = false;
    std::string reason; // why not, when !merge
};
MergeDecision decideMerge(const FeedBatch& batch);

// When decideMerge says so, each event is added in feed order, the list is sorted and
// lastUpdate := now, and the result is true. Otherwise nothing changes.
bool mergeBatch(AppState& state, const FeedBatch& batch, LocalTime now);

} // namespace pellory
