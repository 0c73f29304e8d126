#include "model/event_tooltip.h"

#include "model/time_to_go.h"

namespace pellory {

std::string eventToolTip(const TNews& event, TDateTime localTime, TDateTime now) {
    return event.title + '\n' + impactPhrase(event.impact) + '\n' + timeToGo(localTime, now);
}

} // namespace pellory
