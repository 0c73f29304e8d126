/*
 * Joins an event's forecast and previous values into one line, with a middle dot only when both
 * are present.
 */
#include "model/details_text.h"

namespace pellory {

std::string detailsText(const EventDetails& details) {
    std::string text;
    if (!details.forecast.empty())
        text = "Forecast " + details.forecast;
    if (!details.previous.empty()) {
        if (!text.empty())
            text += " \u00B7 ";
        text += "Previous " + details.previous;
    }
    return text;
}

} // namespace pellory
