#pragma once
// Every colour and typeface of the window, its dialog and its icons. Tahoma is measured into every
// place and size of the layout; Debian's fonts-wine ships a metric-compatible one that fontconfig
// does not know, so it is registered with the application at start. Without it Tahoma falls back
// to DejaVu Sans.

#include "model/news.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <array>
#include <cstdint>

namespace pellory::ui {

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
// Labels, glyphs, button outlines and the icon's page edge.
inline constexpr std::uint32_t kGrey = 0x777777; // 119,119,119
// The icon's day marks.
inline constexpr std::uint32_t kMarkGrey = 0xA0A0A0;    // 160,160,160
inline constexpr std::uint32_t kHighColor = 0xDD0000;   // 221,0,0
inline constexpr std::uint32_t kMediumColor = 0xE4871E; // 228,135,30
inline constexpr std::uint32_t kLowColor = 0xEFDA03;    // 239,218,3
// The next event's row and the grid's row lines.
inline constexpr std::uint32_t kLightGrey = 0xDCDCDC; // 220,220,220
// Holidays and any other impact.
inline constexpr std::uint32_t kOtherColor = kLightGrey;

inline QColor qcolor(std::uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// The impact levels the options dialog offers, in its order, with their box texts and colours.
struct ImpactLook {
    std::uint8_t impact;
    const char* boxText;
    std::uint32_t color;
};
inline constexpr std::array<ImpactLook, 4> kImpactLooks{{
    {impactHigh, "High", kHighColor},
    {impactMedium, "Medium", kMediumColor},
    {impactLow, "Low", kLowColor},
    {impactHoliday, "Holidays", kOtherColor},
}};

inline constexpr std::uint32_t impactColor(std::uint8_t impact) {
    for (const ImpactLook& look : kImpactLooks)
        if (look.impact == impact)
            return look.color;
    return kOtherColor;
}

// Where fonts-wine installs its fonts.
inline constexpr const char* kWineFontDir = "/usr/share/wine/fonts";

// Registers tahoma.ttf and tahomabd.ttf of `dir` when present; returns whether Tahoma regular
// is now available. Safe to call more than once.
bool registerTypefaces(const QString& dir = QString::fromLatin1(kWineFontDir));

// Tahoma at a pixel height, as the window and its labels use it.
QFont tahoma(int pixelSize, bool bold = false);

// The system's dialog typeface at 8 points (11 pixels at 96 dpi): the grid's cell text.
QFont dialogTypeface();

} // namespace pellory::ui
