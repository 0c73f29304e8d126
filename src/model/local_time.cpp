#include "model/local_time.h"

#include <ctime>

namespace pellory {

namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The Unix second holding a GMT time.
std::int64_t unixSecondOf(Instant gmt) {
    return std::chrono::floor<std::chrono::seconds>(gmt).time_since_epoch().count();
}

// Seconds east of UTC of the system zone at that instant.
std::optional<long> zoneOffsetAt(std::int64_t unixSecond) {
    const auto t = static_cast<std::time_t>(unixSecond);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return std::nullopt;
    return local.tm_gmtoff;
}

LocalTime shifted(Instant gmt, long offsetSeconds) {
    return sameReadingLocal(gmt) + std::chrono::seconds{offsetSeconds};
}

LocalTime fixedLocal(Instant gmt, std::int32_t hours) {
    return sameReadingLocal(gmt) + std::chrono::hours{hours};
}

} // namespace

LocalTime localTimeOf(Instant gmt, const std::optional<std::int32_t>& fixedOffsetHours) {
    if (fixedOffsetHours)
        return fixedLocal(gmt, *fixedOffsetHours);
    const auto offset = zoneOffsetAt(unixSecondOf(gmt));
    return shifted(gmt, offset.value_or(0));
}

LocalTime LocalTimeConverter::operator()(Instant gmt) const {
    if (fixed_)
        return fixedLocal(gmt, *fixed_);
    const std::int64_t second = unixSecondOf(gmt);
    const std::int64_t hour = floorDiv(second, 3600);
    Slot& slot = cache_[static_cast<std::size_t>(hour & 15)];
    if (slot.hour != hour) {
        // The offset is the same all hour long when it is the same at both ends: zones change
        // at most once within an hour.
        const auto first = zoneOffsetAt(hour * 3600);
        const auto last = zoneOffsetAt(hour * 3600 + 3599);
        slot.hour = hour;
        slot.uniform = first && last && *first == *last;
        slot.offset = first ? *first : 0;
    }
    if (slot.uniform)
        return shifted(gmt, slot.offset);
    return shifted(gmt, zoneOffsetAt(second).value_or(0));
}

Instant localToUtc(LocalTime local) {
    const std::int64_t asUtc = local.time_since_epoch().count();
    const std::int64_t second = floorDiv(asUtc, 1000);
    // Zones change at most once within a day: the offsets half a day either way are the only
    // candidates. An offset fits when the instant it gives is in force with that offset.
    const long before = zoneOffsetAt(second - 43200).value_or(0);
    const long after = zoneOffsetAt(second + 43200).value_or(before);
    std::optional<std::int64_t> best;
    for (const long offset : {before, after}) {
        const std::int64_t instant = asUtc - offset * 1000LL;
        if (zoneOffsetAt(floorDiv(instant, 1000)) == offset && (!best || instant < *best))
            best = instant;
    }
    return fromUnixMs(best ? *best : asUtc - before * 1000LL);
}

std::int32_t standardOffsetHours() {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    if (!localtime_r(&now, &today))
        return 0;
    // Noon on the first of each month of this year until one is outside daylight saving.
    for (int month = 0; month < 12; ++month) {
        std::tm probe{};
        probe.tm_year = today.tm_year;
        probe.tm_mon = month;
        probe.tm_mday = 1;
        probe.tm_hour = 12;
        probe.tm_isdst = -1;
        const std::time_t at = std::mktime(&probe);
        if (at == static_cast<std::time_t>(-1))
            continue;
        std::tm local{};
        if (localtime_r(&at, &local) && local.tm_isdst == 0)
            return static_cast<std::int32_t>(local.tm_gmtoff / 3600);
    }
    return static_cast<std::int32_t>(today.tm_gmtoff / 3600);
}

} // namespace pellory
