#include "model/alerts.h"

#include "model/day_filter.h"
#include "model/local_time.h"
#include "model/time_range.h"

#include <algorithm>

namespace pellory {

bool alertsWanted(const AppState& state, std::uint8_t impact) {
    if (impact == impactHigh)
        return state.alertImpacts >= kAlertsHigh;
    if (impact == impactMedium)
        return state.alertImpacts >= kAlertsHighAndMedium;
    return false;
}

std::int32_t alertLeadMinutes(std::int32_t alertMinutes) {
    return alertMinutes >= 0 && alertMinutes <= kMaxAlertMinutes ? alertMinutes
                                                                 : kDefaultAlertMinutes;
}

std::vector<DueAlert> AlertWatch::due(const AppState& state, std::int64_t nowMs) {
    std::vector<DueAlert> result;
    if (state.alertImpacts < kAlertsHigh)
        return result;
    const bool atStart = !lastTickMs_;
    // A late tick (a busy machine) must not step over an event; a long pause (a suspended
    // machine) must not bring old events back.
    const std::int64_t tick = atStart ? 0 : std::clamp(nowMs - *lastTickMs_, tickMs_, 2 * tickMs_);
    lastTickMs_ = nowMs;
    if (state.newsList.empty())
        return result;

    const std::int64_t leadMs = alertLeadMinutes(state.alertMinutes) * 60000LL;
    // Candidates by feed time (GMT), a second wider each way than needed.
    const auto [from, to] = timeRange(state.newsList, fromUnixMs(nowMs - tick - 1000),
                                      fromUnixMs(nowMs + leadMs + 1000));
    // Only its impact and currency test is asked, which holds on any day.
    const DayFilter filter(state, kDayZero);
    const LocalTimeConverter toLocal(state.gmtOffset);
    for (std::size_t i = from; i < to; ++i) {
        const NewsEvent& n = state.newsList[i];
        const std::int64_t atMs = toUnixMs(n.datetime);
        if (nowMs < atMs - leadMs || nowMs > atMs + tick)
            continue;
        if (!alertsWanted(state, n.impact) || !filter.allows(n) || alerted_.count(n) != 0)
            continue;
        alerted_.insert(n);
        result.push_back({n, toLocal(n.datetime), atMs});
    }
    return result;
}

std::string alertTitle(const DueAlert& alert, const LocaleFormats& formats) {
    return formats.formatShortTime(alert.localTime) + ' ' + alert.event.country + ' ' +
           alert.event.title;
}

namespace {

std::string whenText(const DueAlert& alert, std::int64_t nowMs) {
    // Whole minutes to go, counted up: at the moment itself the lead reads exactly.
    const std::int64_t ms = std::max<std::int64_t>(0, alert.atMs - nowMs);
    const std::int64_t minutes = (ms + 59999) / 60000;
    if (minutes == 0)
        return "now";
    if (minutes == 1)
        return "in 1 minute";
    return "in " + std::to_string(minutes) + " minutes";
}

} // namespace

std::string alertBody(const DueAlert& alert, std::int64_t nowMs) {
    return whenText(alert, nowMs) + " \u00b7 " + impactPhrase(alert.event.impact);
}

std::vector<AlertNotice> alertNotices(const std::vector<DueAlert>& alerts, bool atStart,
                                      std::int64_t nowMs, const LocaleFormats& formats) {
    std::vector<AlertNotice> notices;
    if (atStart && alerts.size() > 1) {
        AlertNotice one{std::to_string(alerts.size()) + " events soon", {}};
        for (const DueAlert& a : alerts) {
            if (!one.body.empty())
                one.body += '\n';
            one.body += alertTitle(a, formats) + " \u00b7 " + whenText(a, nowMs);
        }
        notices.push_back(std::move(one));
        return notices;
    }
    for (const DueAlert& a : alerts)
        notices.push_back({alertTitle(a, formats), alertBody(a, nowMs)});
    return notices;
}

} // namespace pellory
