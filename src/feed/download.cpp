/*
 * A missing batch passes the fetch's error on as the refusal; otherwise the batch rule decides the
 * merge.
 */
#include "feed/download.h"

namespace pellory {

MergeDecision applyFetch(AppState& state, const FetchedFeed& fetched, LocalTime now) {
    if (!fetched.batch)
        return {false, fetched.error};
    MergeDecision decision = decideMerge(*fetched.batch);
    if (decision.merge)
        mergeBatch(state, *fetched.batch, now);
    return decision;
}

} // namespace pellory
