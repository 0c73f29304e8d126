#pragma once
// The tool buttons' glyphs, drawn pixel by pixel in the theme's grey on a transparent background,
// and the pixel triangles of the glyphs and the calendar.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPoint>

class QPainter;

namespace pellory::ui {

// 9 x 16: a bar 9 wide and 2 high in rows 11 and 12.
QImage minimizeGlyph();
// 11 x 6: a triangle pointing down, rows 11, 9, 7, 5, 3 and 1 pixels wide, centred.
QImage menuGlyph();
// 9 x 9: a push-pin standing with its needle down when pressed, lying on its side with the
// needle to the left when released.
QImage onTopGlyph(bool pressed);

// Where a pixel triangle's tip points.
enum class Pointing { down, left, right };
// A triangle of whole pixels, `base` (odd) pixels long and (base + 1) / 2 deep, its bounding box's
// top-left corner at `corner`: pointing down its rows are base, base - 2, ... 1 pixels wide and
// centred; pointing left or right its columns are.
void fillTriangle(QPainter& p, QPoint corner, int base, Pointing tip, const QColor& colour);

QIcon minimizeIcon();
QIcon menuIcon();
// Off: the lying pin; On: the standing pin (the button's pressed state).
QIcon onTopIcon();

} // namespace pellory::ui
