#pragma once
// When a desktop alert is due for an event, and what it says. The window asks once a second;
// the rule keeps, for the whole run, which events have had their alert.

#include "model/app_state.h"
#include "model/locale_formats.h"

#include <string>
#include <vector>

namespace pellory {

inline constexpr std::int32_t kAlertsOff = 0;
inline constexpr std::int32_t kAlertsHigh = 1;
inline constexpr std::int32_t kAlertsHighAndMedium = 2;

struct DueAlert {
    TNews event;
    TDateTime localTime = 0;
};

// Whether state.AlertImpacts asks for alerts on events of this impact code.
bool alertsWanted(const AppState& state, std::uint8_t impact);

class AlertWatch {
public:
    // Alerts whose moment passed more than a minute before `startedAt` are never given.
    explicit AlertWatch(TDateTime startedAt) : startedAt_(startedAt) {}

    // Events shown by the current settings (impact and currency, on any day) of the chosen
    // impact levels whose alert moment (local time less AlertMinutes) has come and that are not
    // past yet. Each event is returned once per run, however often the list is refilled.
    std::vector<DueAlert> due(const AppState& state, TDateTime now);

private:
    TDateTime startedAt_;
    std::vector<TNews> alerted_;
};

// "10:15 EUR CPI m/m": local time in the short time format, currency, title.
std::string alertTitle(const DueAlert& alert, const LocaleFormats& formats);
// "in 5 minutes · Medium impact".
std::string alertBody(const DueAlert& alert, TDateTime now);

} // namespace pellory
