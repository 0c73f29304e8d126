#pragma once
// The application's icon: a small calendar page with a coloured header bar, drawn by code.

#include <QIcon>
#include <QImage>

namespace pellory::ui {

// One square rendering of the icon, `size` pixels wide and high.
QImage appIconImage(int size);
// The icon at 16, 24, 32, 48 and 64 pixels.
QIcon appIcon();

} // namespace pellory::ui
