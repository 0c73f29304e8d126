#include "model/status_text.h"

namespace pellory {

const char* dayStatusText(LocalTime now, Day calendarDate) {
    const char* text = kNoNews;
    if (isoWeekNumber(dayOf(now)) != isoWeekNumber(calendarDate)) {
        text = kNewsNotPublished;
        if (calendarDate < dayOf(now))
            text = kNewsNotAvailable;
    }
    return text;
}

} // namespace pellory
