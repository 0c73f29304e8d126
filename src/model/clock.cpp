#include "model/clock.h"

#include <ctime>

namespace pellory {

TDateTime SystemClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    if (!localtime_r(&ts.tv_sec, &local))
        return fromUnixSeconds(ts.tv_sec);
    DateTimeParts p;
    p.year = local.tm_year + 1900;
    p.month = local.tm_mon + 1;
    p.day = local.tm_mday;
    p.hour = local.tm_hour;
    p.minute = local.tm_min;
    // A leap second shows as :60; keep it inside the minute.
    p.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    p.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    if (const auto t = encodeDateTime(p))
        return *t;
    return fromUnixSeconds(ts.tv_sec);
}

} // namespace pellory
