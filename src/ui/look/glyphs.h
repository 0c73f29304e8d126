#pragma once
// The speed buttons' glyphs, drawn pixel by pixel in the theme's grey on a transparent background.

#include <QIcon>
#include <QImage>

namespace pellory::ui {

// 9 x 16: a bar 9 wide and 2 high in rows 11 and 12.
QImage minimizeGlyph();
// 11 x 6: a triangle pointing down, rows 11, 9, 7, 5, 3 and 1 pixels wide, centred.
QImage menuGlyph();
// 9 x 9: a push-pin standing with its needle down when pressed, lying on its side with the
// needle to the left when released.
QImage onTopGlyph(bool pressed);

QIcon minimizeIcon();
QIcon menuIcon();
// Off: the lying pin; On: the standing pin (the button's pressed state).
QIcon onTopIcon();

} // namespace pellory::ui
