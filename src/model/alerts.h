#pragma once
// When a desktop alert is due for an event, and what it says. The window asks once a tick; the
// rule keeps, for the whole run, which events have had their alert. All times are instants
// (milliseconds since the Unix epoch): a lead time is a difference of instants, never of local
// wall-clock values, which repeat an hour when daylight saving ends.

#include "model/app_state.h"
#include "model/locale_formats.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace pellory {

inline constexpr std::int32_t kAlertsOff = 0;
inline constexpr std::int32_t kAlertsHigh = 1;
inline constexpr std::int32_t kAlertsHighAndMedium = 2;
inline constexpr std::int32_t kDefaultAlertMinutes = 5;
inline constexpr std::int32_t kMaxAlertMinutes = 1440;

struct DueAlert {
    NewsEvent event;
    LocalTime localTime{}; // for the title
    std::int64_t atMs = 0; // the event's instant
};

// Whether state.alertImpacts asks for alerts on events of this impact code.
bool alertsWanted(const AppState& state, std::uint8_t impact);

// The lead time in use: AlertMinutes when it is 0 to 1,440, else the default 5 (the file keeps
// what was written).
std::int32_t alertLeadMinutes(std::int32_t alertMinutes);

class AlertWatch {
public:
    // `tickMs`: how often the caller asks. An event still alerts up to one tick after its
    // moment, so a lead of 0 alerts at the first tick at or after the event.
    explicit AlertWatch(std::int64_t tickMs = 1000) : tickMs_(tickMs) {}

    // Events shown by the current settings (impact and currency, on any day) of the chosen
    // impact levels for which now lies in [event - lead, event + one tick]; at the first look
    // (the start), those in [event - lead, event]. Each event is returned once per run, whatever
    // a fetch later does to its details.
    std::vector<DueAlert> due(const AppState& state, std::int64_t nowMs);

    // Whether `due` has looked at events with alerts on yet.
    bool started() const { return lastTickMs_.has_value(); }

private:
    std::int64_t tickMs_;
    std::optional<std::int64_t> lastTickMs_;
    std::unordered_set<NewsEvent, SameEventHash, SameEventEqual> alerted_;
};

// One desktop notification.
struct AlertNotice {
    std::string summary;
    std::string body;
};

// "10:15 EUR CPI m/m": local time in the short time format, currency, title.
std::string alertTitle(const DueAlert& alert, const LocaleFormats& formats);
// "in 5 minutes · Medium impact".
std::string alertBody(const DueAlert& alert, std::int64_t nowMs);

// The notifications for what `due` returned: one per alert, except at the start, where more than
// one alert makes a single notification ("3 events soon") that lists them, one a line, so that a
// long lead does not flood the desktop after every restart.
std::vector<AlertNotice> alertNotices(const std::vector<DueAlert>& alerts, bool atStart,
                                      std::int64_t nowMs, const LocaleFormats& formats);

} // namespace pellory
