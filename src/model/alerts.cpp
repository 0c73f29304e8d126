#include "model/alerts.h"

#include "model/day_filter.h"
#include "model/local_time.h"
#include "model/time_range.h"

#include <algorithm>
#include <cmath>

namespace pellory {

namespace {

// A minute's grace: an alert due while the program was starting still comes.
constexpr long long kStartGraceMs = 60000;
// Minutes read from a hand-edited file are held to a week.
constexpr std::int32_t kMaxAlertMinutes = 7 * 24 * 60;

} // namespace

bool alertsWanted(const AppState& state, std::uint8_t impact) {
    if (impact == impactHigh)
        return state.AlertImpacts >= kAlertsHigh;
    if (impact == impactMedium)
        return state.AlertImpacts >= kAlertsHighAndMedium;
    return false;
}

std::vector<DueAlert> AlertWatch::due(const AppState& state, TDateTime now) {
    std::vector<DueAlert> result;
    if (state.AlertImpacts < kAlertsHigh || state.newsList.empty() || !std::isfinite(now))
        return result;
    const std::int32_t leadMinutes = std::clamp(state.AlertMinutes, 0, kMaxAlertMinutes);
    const double lead = leadMinutes / (24.0 * 60.0);
    const NewsList& list = state.newsList;
    // Only events whose local time lies in [now, now + lead] can be due. Feed time is local time
    // less the fixed shift, or less a zone offset that never reaches a day.
    const double shift = state.GMTOffset ? *state.GMTOffset / 24.0 : 0.0;
    const double slack = state.GMTOffset ? 1.0 / 1440.0 : 1.0;
    const auto [from, to] = timeRange(list, now - shift - slack, now - shift + lead + slack);
    if (from == to)
        return result;

    // Compared in whole milliseconds, so that the same instant reached by different sums of
    // doubles compares equal.
    const auto ms = [](TDateTime t) { return std::llround(t * kMsPerDay); };
    const long long nowMs = ms(now);
    const long long leadMs = leadMinutes * 60000LL;
    const long long earliestMs = ms(startedAt_) - kStartGraceMs;
    const DayFilter filter(state, now);
    const LocalTimeConverter toLocal(state.GMTOffset);
    for (std::size_t i = from; i < to; ++i) {
        const TNews& n = list[i];
        if (!alertsWanted(state, n.impact) || !filter.allows(n))
            continue;
        const TDateTime local = toLocal(n.datetime);
        if (!std::isfinite(local))
            continue;
        const long long localMs = ms(local);
        const long long momentMs = localMs - leadMs;
        if (localMs < nowMs || momentMs > nowMs || momentMs < earliestMs)
            continue;
        if (std::find(alerted_.begin(), alerted_.end(), n) != alerted_.end())
            continue;
        alerted_.push_back(n);
        result.push_back({n, local});
    }
    return result;
}

std::string alertTitle(const DueAlert& alert, const LocaleFormats& formats) {
    return formats.formatShortTime(alert.localTime) + ' ' + alert.event.country + ' ' +
           alert.event.title;
}

std::string alertBody(const DueAlert& alert, TDateTime now) {
    // Whole minutes to go, counted up: at the moment itself the lead reads exactly.
    const auto seconds = std::llround((alert.localTime - now) * kSecondsPerDay);
    const long long minutes = (std::max(0LL, seconds) + 59) / 60;
    std::string when;
    if (minutes == 0)
        when = "now";
    else if (minutes == 1)
        when = "in 1 minute";
    else
        when = "in " + std::to_string(minutes) + " minutes";
    return when + " \u00b7 " + impactPhrase(alert.event.impact);
}

} // namespace pellory
