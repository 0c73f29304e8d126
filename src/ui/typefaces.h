#pragma once
// The window's typefaces. Tahoma is measured into every place and size of the layout; Debian's
// fonts-wine ships a metric-compatible one that fontconfig does not know, so it is registered
// with the application at start. Without it Tahoma falls back to DejaVu Sans.

#include <QFont>
#include <QString>

namespace pellory::ui {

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
