/*
 * Maps impact values to phrases, and feed words back to impact values, both through kImpactLevels.
 */
#include "model/impact.h"

namespace pellory {

std::string impactPhrase(std::uint8_t impact) {
    std::string phrase = impactWord(impact);
    // Holiday, Other and out-of-range values keep the bare word.
    if (impact >= impactLow && impact <= impactHigh)
        phrase += " impact";
    return phrase;
}

std::uint8_t impactFromWord(std::string_view word) {
    for (const ImpactLevel& level : kImpactLevels)
        if (word == level.word)
            return level.impact;
    return impactOther;
}

} // namespace pellory
