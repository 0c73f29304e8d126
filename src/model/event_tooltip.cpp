#include "model/event_tooltip.h"

#include "model/details_text.h"
#include "model/time_to_go.h"

namespace pellory {

std::string eventToolTip(const TNews& event, TDateTime localTime, TDateTime now) {
    std::string tip =
        event.title + '\n' + impactPhrase(event.impact) + '\n' + timeToGo(localTime, now);
    if (const std::string details = detailsText(event.details); !details.empty())
        tip += '\n' + details;
    return tip;
}

} // namespace pellory
