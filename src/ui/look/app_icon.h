#pragma once
// The application's icon: a calendar page with a grey frame, a red header bar and a grid of days,
// one of them marked orange. Each size is drawn for itself on whole pixels, with no blending:
// a table gives every size its margin, frame, bar and dots, so that margins are equal on both
// sides and the bar never covers the frame.

#include <QIcon>
#include <QImage>
#include <QString>

#include <vector>

namespace pellory::ui {

// The sizes drawn by hand: the hicolor sizes and the 20 pixels of some notification areas.
const std::vector<int>& appIconSizes();
// One square rendering, `size` pixels wide and high; a size without its own drawing is the
// nearest larger one scaled down.
QImage appIconImage(int size);
// The same drawing as an SVG document, for hicolor/scalable.
QString appIconSvg();
// The window's icon: every drawn size up to 64 pixels.
QIcon appIcon();

} // namespace pellory::ui
