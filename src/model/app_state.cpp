/*
 * Fills a new AppState with each setting's default from the kSettings table, and maps the interval
 * index to seconds.
 */
#include "model/app_state.h"

#include "model/settings.h"

#include <variant>

namespace pellory {

namespace {
template <typename... F> struct Overloaded : F... { using F::operator()...; };
template <typename... F> Overloaded(F...) -> Overloaded<F...>;
} // namespace

// Each table entry points at one member, and visiting its variant picks the assignment by that
// member's type. A number default also serves bools, where nonzero means true, and an entry that
// holds std::monostate sets nothing.
AppState::AppState() {
    for (const Setting& s : kSettings)
        std::visit(Overloaded{
                       [](std::monostate) {},
                       [&](std::int32_t AppState::*m) { this->*m = s.defaultNumber; },
                       [&](bool AppState::*m) { this->*m = s.defaultNumber != 0; },
                       [&](std::string AppState::*m) { this->*m = std::string(s.defaultText); },
                       [&](LocalTime AppState::*m) { this->*m = kTimeZero; },
                       // An optional integer is empty while it holds its default.
                       [&](std::optional<std::int32_t> AppState::*m) { this->*m = std::nullopt; },
                   },
                   s.member);
}

std::int32_t refreshIntervalSeconds(std::int32_t updateInterval) {
    static constexpr std::int32_t kSeconds[] = {300, 600, 900, 1800, 3600, 7200, 10800};
    // For example, index 2 gives 900, and index 7 gives 900 as well.
    if (updateInterval < 0 || updateInterval > 6)
        return 900;
    return kSeconds[updateInterval];
}

} // namespace pellory
