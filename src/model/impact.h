#pragma once
// The impact levels of an event: each one's word and the colour it is shown in.

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace pellory {

enum Impact : std::uint8_t {
    impactOther = 0,
    impactLow = 1,
    impactMedium = 2,
    impactHigh = 3,
    impactHoliday = 4,
};

struct ImpactLevel {
    Impact impact;
    const char* word;  // as the feed writes it and the companion prints it
    std::uint32_t rgb; // 0xRRGGBB
};

// The light grey of events without a coloured impact.
inline constexpr std::uint32_t kPlainRgb = 0xDCDCDC; // 220,220,220

// Indexed by Impact.
inline constexpr ImpactLevel kImpactLevels[] = {
    {impactOther, "Other", kPlainRgb},     {impactLow, "Low", 0xEFDA03}, // 239,218,3
    {impactMedium, "Medium", 0xE4871E},                                  // 228,135,30
    {impactHigh, "High", 0xDD0000},                                      // 221,0,0
    {impactHoliday, "Holiday", kPlainRgb},
};

// The level of a stored impact; values beyond the table are "Other".
constexpr const ImpactLevel& impactLevel(std::uint8_t impact) {
    return impact < std::size(kImpactLevels) ? kImpactLevels[impact] : kImpactLevels[impactOther];
}

// "High", "Medium", "Low", "Holiday" or "Other".
inline const char* impactWord(std::uint8_t impact) {
    return impactLevel(impact).word;
}
// The word as a phrase: "High impact", ..., but "Holiday" and "Other" alone.
std::string impactPhrase(std::uint8_t impact);
// The impact a word names, exact case; any other text is impactOther.
std::uint8_t impactFromWord(std::string_view word);
// 0xRRGGBB of the impact's colour.
constexpr std::uint32_t impactRgb(std::uint8_t impact) {
    return impactLevel(impact).rgb;
}

} // namespace pellory
