#include "app/cli/cli_events.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ostream>

namespace pellory::cli {

namespace {

nlohmann::ordered_json eventJson(const ShownEvent& event) {
    const NewsEvent& n = *event.news;
    const DateTimeParts local = decodeDateTime(event.local);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.year, local.month, local.day);
    char time[8];
    std::snprintf(time, sizeof time, "%02d:%02d", local.hour, local.minute);
    return {
        {"date", date},
        {"time", time},
        {"timestamp", toUnixSeconds(n.datetime)},
        {"currency", n.country},
        {"impact", impactWord(n.impact)},
        {"title", n.title},
        {"forecast", n.details.forecast},
        {"previous", n.details.previous},
        {"next", event.next},
    };
}

} // namespace

void printJson(std::ostream& out, const std::vector<ShownEvent>& events) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const ShownEvent& event : events)
        array.push_back(eventJson(event));
    // Titles from a file written elsewhere may hold bytes that are not UTF-8; they are replaced
    // rather than ending the output.
    out << array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

} // namespace pellory::cli
