#pragma once
// Every colour and typeface of the window, its dialog and its icons. Tahoma is measured into every
// place and size of the layout; Debian's fonts-wine ships a metric-compatible one that fontconfig
// does not know, so it is registered with the application at start. Without it Tahoma falls back
// to DejaVu Sans.

#include "model/impact.h"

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
// The icon's day marks and the calendar's days of other months.
inline constexpr std::uint32_t kMidGrey = 0xA0A0A0; // 160,160,160
// The next event's row and the grid's row lines: the grey of plain events.
inline constexpr std::uint32_t kLightGrey = kPlainRgb;

// Text drawn on a background the layout fixes (the grid's cells, the options' impact boxes): the
// layout's own black, whatever the desktop's palette says text looks like.
inline constexpr std::uint32_t kFixedText = 0x000000;
// The grid's focus mark, on its white and grey cells and beside its impact colours.
inline constexpr std::uint32_t kFocusMark = 0x000000;
// How wide focus marks are, in pixels.
inline constexpr int kFocusMarkWidth = 2;

inline QColor qcolor(std::uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// The colour an impact is shown in (model/impact.h holds the table).
inline QColor impactColor(std::uint8_t impact) {
    return qcolor(impactRgb(impact));
}

// The impact levels the options dialog offers, in its order.
inline constexpr std::array<Impact, 4> kDialogImpacts{impactHigh, impactMedium, impactLow,
                                                      impactHoliday};
// A dialog box's text: the impact's word, but "Holidays" in the plural.
inline QString impactBoxText(std::uint8_t impact) {
    QString text = QString::fromLatin1(impactWord(impact));
    if (impact == impactHoliday)
        text += QLatin1Char('s');
    return text;
}

// What the program does with typefaces at start, after the application object exists:
// registers the Tahoma of fonts-wine unless Tahoma is installed (DejaVu Sans Condensed, or DejaVu
// Sans, stands in where neither is), and makes the dialog typeface the default of what names no
// font of its own. Safe to call more than once.
void setUpTypefaces();

// Tahoma at a pixel height, as the window and its labels use it.
QFont tahoma(int pixelSize, bool bold = false);

// `font`, a whole pixel smaller at a time (down to 9), until `text` fits `room` pixels: a label
// with no room to grow keeps its text whole in a face that runs wider than Tahoma.
QFont fittingFont(QFont font, const QString& text, int room);

// The system's dialog typeface at 8 points (11 pixels at 96 dpi): the grid's cell text.
QFont dialogTypeface();

} // namespace pellory::ui
