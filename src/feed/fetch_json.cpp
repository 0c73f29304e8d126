/*
 * Writes a FetchedFeed as a single-line JSON object and reads one back, checking its format
 * number, outcome and event count. While reading, a parser callback turns each finished event
 * object into a NewsEvent and drops it from the tree, so only the top-level fields stay in the
 * parsed value. A missing key, a wrong type or malformed text raises a json exception, and that
 * exception becomes one plain reason.
 */
#include "feed/fetch_json.h"

#include <nlohmann/json.hpp>

namespace pellory {

namespace {
using nlohmann::json;

const char* outcomeOf(const FetchedFeed& f) {
    // A batch means read; a loaded body without a batch means unreadable; neither means failed.
    return f.batch ? "read" : f.loaded ? "unreadable" : "failed";
}
} // namespace

std::string fetchedToJson(const FetchedFeed& fetched) {
    json events = json::array();
    if (fetched.batch)
        for (const NewsEvent& n : fetched.batch->events)
            events.push_back({{"title", n.title},
                              {"currency", n.country},
                              {"timestamp", toUnixSeconds(n.datetime)},
                              {"impact", n.impact},
                              {"forecast", n.details.forecast},
                              {"previous", n.details.previous}});
    // The accepted count lets the reader tell a short events array from a complete one.
    const json out = {
        {"format", kFetchJsonFormat},
        {"outcome", outcomeOf(fetched)},
        {"events", std::move(events)},
        {"accepted", fetched.batch ? fetched.batch->events.size() : 0},
        {"skipped", fetched.batch ? fetched.batch->skipped : 0},
        {"leftOut", fetched.batch ? fetched.batch->leftOut : 0},
        {"httpStatus", fetched.httpStatus},
        {"retryAfterSeconds",
         fetched.retryAfterSeconds ? json(*fetched.retryAfterSeconds) : json(nullptr)},
        {"error", fetched.error},
    };
    // Titles are UTF-8 by now; anything else is replaced rather than refused.
    return out.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::optional<FetchedFeed> fetchedFromJson(std::string_view text, std::string& why) {
    try {
        // Each event becomes a NewsEvent as soon as it is read and leaves the document, so that
        // the text and the events are all there is: never a tree of every event besides them.
        FeedBatch batch;
        bool inEvents = false;
        bool outOfRange = false;
        // Depth 1 holds the top object's keys, so inEvents is true only inside the value of
        // "events"; an object_end at depth 2 is one finished event.
        const auto takeEvents = [&](int depth, json::parse_event_t event, json& parsed) {
            if (depth == 1 && event == json::parse_event_t::key)
                inEvents = parsed == "events";
            if (!inEvents || depth != 2 || event != json::parse_event_t::object_end)
                return true;
            const auto seconds = parsed.at("timestamp").get<std::int64_t>();
            const auto impact = parsed.at("impact").get<int>();
            // An out-of-range event is flagged and dropped rather than refused here, because only
            // a "read" outcome uses the events.
            if (impact < 0 || impact > 255 || !isCalendarSecond(seconds)) {
                outOfRange = true;
                return false;
            }
            NewsEvent n{parsed.at("title").get<std::string>(),
                        parsed.at("currency").get<std::string>(), fromUnixSeconds(seconds),
                        static_cast<std::uint8_t>(impact)};
            n.details = {parsed.at("forecast").get<std::string>(),
                         parsed.at("previous").get<std::string>()};
            batch.events.push_back(std::move(n));
            // Returning false discards the event object, so the parsed events array stays empty.
            return false;
        };
        const json in = json::parse(text, takeEvents);
        if (in.at("format").get<int>() != kFetchJsonFormat) {
            why = "the fetch's output is of another format";
            return std::nullopt;
        }
        FetchedFeed out;
        const std::string outcome = in.at("outcome").get<std::string>();
        if (outcome != "read" && outcome != "unreadable" && outcome != "failed") {
            why = "the fetch's output names no known outcome";
            return std::nullopt;
        }
        // Only "failed" means that no body came back.
        out.loaded = outcome != "failed";
        out.error = in.at("error").get<std::string>();
        out.httpStatus = in.at("httpStatus").get<long>();
        if (!in.at("retryAfterSeconds").is_null())
            out.retryAfterSeconds = in.at("retryAfterSeconds").get<std::int64_t>();
        if (outcome == "read") {
            if (outOfRange) {
                why = "the fetch's output holds an event out of range";
                return std::nullopt;
            }
            batch.skipped = in.at("skipped").get<int>();
            // leftOut may be absent, and then it counts as zero.
            batch.leftOut = in.value("leftOut", std::size_t{0});
            // For instance, an accepted count of 3 with only two event objects is refused.
            if (batch.events.size() != in.at("accepted").get<std::size_t>()) {
                why = "the fetch's output is incomplete";
                return std::nullopt;
            }
            out.batch = std::move(batch);
        }
        return out;
    } catch (const json::exception&) {
        why = "the fetch's output could not be read";
        return std::nullopt;
    }
}

} // namespace pellory
