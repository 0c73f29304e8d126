#include "model/status_text.h"

namespace pellory {

const char* dayStatusText(TDateTime now, TDateTime calendarDate) {
    const char* text = kNoNews;
    if (isoWeekNumber(now) != isoWeekNumber(calendarDate)) {
        text = kNewsNotPublished;
        if (datePart(calendarDate) < datePart(now))
            text = kNewsNotAvailable;
    }
    return text;
}

} // namespace pellory
