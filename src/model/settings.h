#pragma once
// Every setting of "Config", each declared once: its key in the settings file, its form, its
// default, the member of the state it fills, and when a save writes it. A save writes the keys
// in the order of the table; the state's defaults are read from it.

#include "model/app_state.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace pellory {

inline constexpr std::string_view kConfigSection = "Config";
inline constexpr std::string_view kLastUpdateKey = "LastUpdate";
// The date and time patterns of the last save (see date_patterns.h).
inline constexpr std::string_view kDatePatternsKey = "DateFormats";
inline constexpr std::string_view kAlertImpactsKey = "AlertImpacts";
inline constexpr std::string_view kAlertMinutesKey = "AlertMinutes";
// Written by the companion, or by a save once the window was given an address (feed_url_edit.h).
inline constexpr std::string_view kFeedUrlKey = "FeedURL";

enum class SettingWritten {
    always,
    // Only for a user who turned alerts on once, so that anyone else's file stays as it was.
    onceAlertsUsed,
    // Written by hand only; it survives every save as it stands.
    never,
};

// The member a key fills, whose type is the key's form: integer, boolean, text or date and time;
// an optional integer is empty while the key holds its default. None for DateFormats, which the
// save makes from the formats it writes dates in.
using SettingMember = std::variant<std::monostate, std::int32_t AppState::*, bool AppState::*,
                                   std::string AppState::*, LocalTime AppState::*,
                                   std::optional<std::int32_t> AppState::*>;

struct Setting {
    std::string_view name;
    // The default, by the member's type: a number (1 is true) or a text.
    std::int32_t defaultNumber;
    std::string_view defaultText;
    SettingMember member;
    SettingWritten written;
};

inline constexpr std::int32_t kDefaultUpdateInterval = 2;
inline constexpr const char* kDefaultCurrencies = "USD,EUR,GBP,CHF,JPY,CAD,NZD,AUD,CNY";

inline constexpr std::array kSettings = {
    Setting{"Currencies", 0, kDefaultCurrencies, &AppState::currencies, SettingWritten::always},
    Setting{"HighNews", 1, {}, &AppState::highNews, SettingWritten::always},
    Setting{"MediumNews", 1, {}, &AppState::mediumNews, SettingWritten::always},
    Setting{"LowNews", 1, {}, &AppState::lowNews, SettingWritten::always},
    Setting{"Holidays", 1, {}, &AppState::holidays, SettingWritten::always},
    Setting{"MinimizeToTray", 0, {}, &AppState::minimizeToTray, SettingWritten::always},
    Setting{"OnTop", 0, {}, &AppState::onTop, SettingWritten::always},
    Setting{"UpdateInterval",
            kDefaultUpdateInterval,
            {},
            &AppState::updateInterval,
            SettingWritten::always},
    Setting{kLastUpdateKey, 0, {}, &AppState::lastUpdate, SettingWritten::always},
    Setting{kDatePatternsKey, 0, {}, {}, SettingWritten::always},
    Setting{kAlertImpactsKey, 0, {}, &AppState::alertImpacts, SettingWritten::onceAlertsUsed},
    Setting{kAlertMinutesKey, 5, {}, &AppState::alertMinutes, SettingWritten::onceAlertsUsed},
    // 1048575 stands for no offset: the time zone's rules apply.
    Setting{"GMTOffset", 1048575, {}, &AppState::gmtOffset, SettingWritten::never},
    // Empty: the built-in address.
    Setting{kFeedUrlKey, 0, {}, &AppState::feedUrl, SettingWritten::never},
};

} // namespace pellory
