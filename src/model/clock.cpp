/*
 * Reads the system's real-time clock as Unix milliseconds and derives local time from that
 * instant.
 */
#include "model/clock.h"

#include "model/local_time.h"

#include <ctime>

namespace pellory {

LocalTime Clock::now() const {
    return localTimeOf(utc(), std::nullopt);
}

std::int64_t SystemClock::utcMs() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace pellory
