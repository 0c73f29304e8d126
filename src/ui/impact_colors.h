#pragma once
// The colour of each impact level, shared by the event grid and the options dialog's boxes.

#include "model/news.h"

#include <QColor>

#include <cstdint>

namespace pellory::ui {

inline constexpr std::uint32_t kHighColor = 0xDD0000;   // 221,0,0
inline constexpr std::uint32_t kMediumColor = 0xE4871E; // 228,135,30
inline constexpr std::uint32_t kLowColor = 0xEFDA03;    // 239,218,3
inline constexpr std::uint32_t kOtherColor = 0xDCDCDC;  // 220,220,220: holidays and the rest

inline std::uint32_t impactColor(std::uint8_t impact) {
    switch (impact) {
    case impactHigh:
        return kHighColor;
    case impactMedium:
        return kMediumColor;
    case impactLow:
        return kLowColor;
    default:
        return kOtherColor;
    }
}

inline QColor qcolor(std::uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

} // namespace pellory::ui
