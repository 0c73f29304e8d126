/*
 * Fills the state from the "Config" section, writes it back, and takes a comparable snapshot of
 * it, all by walking the kSettings table once per call. Each Setting carries a variant pointer to
 * an AppState member, and std::visit sends it to a lambda for that member's type, so each type has
 * a single place where it is read, written or copied. A monostate entry has no member: reading
 * skips it, writing produces the DateFormats record, and the mark stores it as empty. saveMark
 * records exactly what writeConfig would write, so equal marks mean identical saves.
 */
#include "persistence/settings_table.h"

#include "persistence/date_patterns.h"
#include "persistence/ini_dates.h"
#include "persistence/ini_store.h"

namespace pellory {

namespace {
// Merges several lambdas into one visitor by inheriting all their call operators; the deduction
// guide below lets it be built straight from lambdas.
template <typename... F> struct Overloaded : F... { using F::operator()...; };
template <typename... F> Overloaded(F...) -> Overloaded<F...>;
} // namespace

void readConfig(const IniStore& ini, AppState& state, const LocaleFormats& fileFormats) {
    constexpr std::string_view config = kConfigSection;
    for (const Setting& s : kSettings)
        std::visit(Overloaded{
                       [](std::monostate) {},
                       [&](std::int32_t AppState::*m) {
                           state.*m = ini.readInteger(config, s.name, s.defaultNumber);
                       },
                       [&](bool AppState::*m) {
                           state.*m = ini.readBool(config, s.name, s.defaultNumber != 0);
                       },
                       [&](std::string AppState::*m) {
                           state.*m = ini.readString(config, s.name, s.defaultText);
                       },
                       [&](LocalTime AppState::*m) {
                           // Dates fall back to kTimeZero, not to the table's defaults, and are
                           // parsed with the formats the file was written in.
                           state.*m = readDateTime(ini, config, s.name, kTimeZero, fileFormats);
                       },
                       [&](std::optional<std::int32_t> AppState::*m) {
                           const std::int32_t value =
                               ini.readInteger(config, s.name, s.defaultNumber);
                           // A stored value equal to the default reads as unset. For example, with
                           // default 0, a stored 0 gives nullopt and a stored 5 gives 5, so an
                           // explicit default cannot be told apart from a missing key.
                           state.*m = value == s.defaultNumber ? std::nullopt
                                                               : std::optional<std::int32_t>(value);
                       },
                   },
                   s.member);
}

void writeConfig(IniStore& ini, const AppState& state, const LocaleFormats& formats) {
    constexpr std::string_view config = kConfigSection;
    // Alert keys are written once impacts are nonzero or either key is already in the file, and
    // written keys stay in the file, so they keep being written.
    const bool alertsUsed = state.alertImpacts != 0 || ini.valueExists(config, kAlertImpactsKey) ||
                            ini.valueExists(config, kAlertMinutesKey);
    for (const Setting& s : kSettings) {
        if (s.written == SettingWritten::never ||
            (s.written == SettingWritten::onceAlertsUsed && !alertsUsed))
            continue;
        std::visit(
            Overloaded{
                [&](std::monostate) {
                    // The monostate entry writes the date-patterns record, built from the formats
                    // and a sample formatted from lastUpdate.
                    ini.writeString(
                        config, s.name,
                        datePatternsRecord(formats, formats.formatDateTime(state.lastUpdate)));
                },
                [&](std::int32_t AppState::*m) { ini.writeInteger(config, s.name, state.*m); },
                [&](bool AppState::*m) { ini.writeBool(config, s.name, state.*m); },
                [&](std::string AppState::*m) { ini.writeString(config, s.name, state.*m); },
                [&](LocalTime AppState::*m) {
                    ini.writeString(config, s.name, formats.formatDateTime(state.*m));
                },
                [](std::optional<std::int32_t> AppState::*) {},
            },
            s.member);
    }
}

SaveMark saveMark(const AppState& state, std::uint64_t noteEdits) {
    SaveMark mark;
    mark.settings.reserve(kSettings.size());
    // Keys that are never written still take a slot, left empty, so each position matches its
    // table entry; the generic lambda copies any member type into the variant.
    for (const Setting& s : kSettings)
        mark.settings.push_back(
            s.written == SettingWritten::never
                ? SettingValue()
                : std::visit(Overloaded{
                                 [](std::monostate) { return SettingValue(); },
                                 [&](auto AppState::*m) { return SettingValue(state.*m); },
                             },
                             s.member));
    // The feed address counts only once it was chosen; an unchosen address leaves chosenFeedUrl
    // empty.
    if (state.feedUrlChosen)
        mark.chosenFeedUrl = state.feedUrl;
    mark.events = state.newsList.size();
    mark.noteEdits = noteEdits;
    return mark;
}

} // namespace pellory
