/*
 * Builds the feed's status text: the address and last accepted fetch, then either a fetching note
 * or the last error with the time left until the next try.
 */
#include "model/feed_state.h"

#include "model/time_to_go.h"

namespace pellory {

std::string feedSourceLines(const std::string& address, LocalTime lastUpdate,
                            const LocaleFormats& formats) {
    return "Feed: " + address + "\nLast accepted fetch: " +
           (lastUpdate == kTimeZero ? std::string("never") : formats.formatDateTime(lastUpdate));
}

std::string feedStateText(const FeedState& feed, LocalTime now, const LocaleFormats& formats) {
    std::string text = feedSourceLines(feed.address, feed.lastUpdate, formats);
    if (feed.fetching)
        return text + "\nFetching now";
    if (feed.lastError.empty())
        return text;
    std::string reason = feed.lastError;
    // Only an ASCII lowercase first letter is raised; lastError is known to be non-empty here.
    if (reason[0] >= 'a' && reason[0] <= 'z')
        reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    text += '\n' + reason;
    if (feed.nextTry)
        text += "; next try " + timeToGo(*feed.nextTry < now ? now : *feed.nextTry, now);
    return text;
}

} // namespace pellory
