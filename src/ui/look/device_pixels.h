#pragma once
// Drawing that stays sharp at any scale of the screen. The glyphs are pixel art and the frames
// one-pixel lines; scaled like text they come out blurred or uneven. Both are drawn here on whole
// device pixels by one rule: a designed pixel becomes a square of k device pixels, k the scale
// rounded to a whole number, halves up (1 at 1x and 1.25x, 2 at 1.5x and 2x, 3 at 2.5x and 3x).
// At a fractional scale a glyph is so a little larger or smaller than its designed size, but
// every stroke keeps one width and no pixel is a blend.

#include <QColor>
#include <QImage>
#include <QRect>

class QFrame;
class QPainter;

namespace pellory::ui {

// The whole number of device pixels a designed pixel becomes at `scale`.
int wholeScale(qreal scale);

// A frame of one designed pixel along the inside of `r` (logical coordinates of the painter).
void paintHairFrame(QPainter& p, const QRect& r, const QColor& colour);

// Pixel art centred on the centre of `box` (logical), each pixel a k x k square of device pixels.
void paintPixelArt(QPainter& p, const QRect& box, const QImage& art);

// Replaces the one-pixel plain frame of `frame` (a panel, a list, the grid) by one drawn over its
// children on whole device pixels, so the viewport's rounding cannot eat a side.
void keepFrameCrisp(QFrame* frame);

} // namespace pellory::ui
