#include "model/time_to_go.h"

#include <cmath>
#include <cstdint>

namespace pellory {

namespace {

void appendUnit(std::string& text, std::int64_t count, const char* unit) {
    if (!text.empty())
        text += ' ';
    text += std::to_string(count);
    text += ' ';
    text += unit;
}

// The two largest units that matter: a day and its hours, an hour and its minutes.
std::string span(std::int64_t seconds) {
    std::string text;
    const std::int64_t days = seconds / 86400;
    const std::int64_t hours = seconds % 86400 / 3600;
    const std::int64_t minutes = seconds % 3600 / 60;
    if (days > 0) {
        appendUnit(text, days, "d");
        if (hours > 0)
            appendUnit(text, hours, "h");
    } else if (hours > 0) {
        appendUnit(text, hours, "h");
        if (minutes > 0)
            appendUnit(text, minutes, "min");
    } else if (minutes > 0) {
        appendUnit(text, minutes, "min");
    } else {
        appendUnit(text, seconds, "s");
    }
    return text;
}

std::string secondsToGo(std::int64_t seconds) {
    if (seconds == 0)
        return "now";
    if (seconds > 0)
        return "in " + span(seconds);
    return span(-seconds) + " ago";
}

} // namespace

std::string timeToGo(LocalTime target, LocalTime now) {
    return timeToGoMs(target.time_since_epoch().count(), now.time_since_epoch().count());
}

std::string timeToGoMs(std::int64_t targetMs, std::int64_t nowMs) {
    // Beyond a few thousand years the count stops meaning anything; keep it in range.
    const double diff = (static_cast<double>(targetMs) - static_cast<double>(nowMs)) / 1000.0;
    const double clamped = std::fmax(-1e14, std::fmin(1e14, diff));
    return secondsToGo(static_cast<std::int64_t>(std::llround(clamped)));
}

} // namespace pellory
