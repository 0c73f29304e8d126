#include "model/event_tooltip.h"

#include "model/details_text.h"
#include "model/time_to_go.h"

namespace pellory {

std::string eventToolTip(const NewsEvent& event, std::int64_t nowMs) {
    // The feed's time is GMT, so it names the instant whatever the local rules.
    std::string tip = event.title + '\n' + impactPhrase(event.impact) + '\n' +
                      timeToGoMs(toUnixMs(event.datetime), nowMs);
    if (const std::string details = detailsText(event.details); !details.empty())
        tip += '\n' + details;
    return tip;
}

} // namespace pellory
