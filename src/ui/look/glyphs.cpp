/*
 * Builds the tool buttons' glyphs as small transparent images set pixel by pixel in grey, and
 * wraps them as icons. Both pin pictures come from one character grid, the lying one by reading it
 * rotated. fillTriangle paints whole-pixel rows or columns and draws the menu glyph.
 */
#include "ui/look/glyphs.h"

#include "ui/look/theme.h"

#include <QPainter>
#include <QPixmap>

#include <array>
#include <cstdlib>

namespace pellory::ui {

namespace {

constexpr int kPin = 9;
// The standing pin: cap, hollow body, collar, needle.
constexpr std::array<const char*, kPin> kStandingPin = {
    "..#####..", "...#.#...", "...#.#...", "...#.#...", "..#####..",
    ".#######.", "....#....", "....#....", "....#....",
};

QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QIcon iconOf(const QImage& image) {
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

QImage minimizeGlyph() {
    QImage image = blank(9, 16);
    for (int y = 11; y <= 12; ++y)
        for (int x = 0; x < 9; ++x)
            image.setPixelColor(x, y, qcolor(kGrey));
    return image;
}

QImage menuGlyph() {
    QImage image = blank(11, 6);
    QPainter p(&image);
    fillTriangle(p, {0, 0}, 11, Pointing::down, qcolor(kGrey));
    p.end();
    return image;
}

QImage onTopGlyph(bool pressed) {
    QImage image = blank(kPin, kPin);
    for (int row = 0; row < kPin; ++row) {
        for (int col = 0; col < kPin; ++col) {
            // Lying = standing turned a quarter clockwise, which brings the needle to the left.
            const char c = pressed ? kStandingPin[row][col] : kStandingPin[kPin - 1 - col][row];
            if (c == '#')
                image.setPixelColor(col, row, qcolor(kGrey));
        }
    }
    return image;
}

void fillTriangle(QPainter& p, QPoint corner, int base, Pointing tip, const QColor& colour) {
    // Base 11 gives depth 6: rows 11, 9, 7, 5, 3, 1.
    const int depth = (base + 1) / 2;
    if (tip == Pointing::down) {
        // Rows base, base - 2, ... 1 pixels wide, each one pixel further in.
        for (int row = 0; row < depth; ++row)
            p.fillRect(corner.x() + row, corner.y() + row, base - 2 * row, 1, colour);
        return;
    }
    // Rows 1 to depth to 1 pixels long, against the flat side.
    for (int row = 0; row < base; ++row) {
        // Base 5, depth 3: rows 0 to 4 get lengths 1, 2, 3, 2, 1, the longest at row depth - 1.
        const int length = depth - std::abs(row - (depth - 1));
        // Pointing left, rows end at the box's right edge, keeping the flat side there; pointing
        // right they start at the corner.
        const int x = tip == Pointing::left ? corner.x() + depth - length : corner.x();
        p.fillRect(x, corner.y() + row, length, 1, colour);
    }
}

QIcon minimizeIcon() {
    return iconOf(minimizeGlyph());
}

QIcon menuIcon() {
    return iconOf(menuGlyph());
}

QIcon onTopIcon() {
    QIcon icon;
    const QPixmap lying = QPixmap::fromImage(onTopGlyph(false));
    const QPixmap standing = QPixmap::fromImage(onTopGlyph(true));
    // Every mode gets both pixmaps, so each mode shows the lying pin when off and the standing pin
    // when on.
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled}) {
        icon.addPixmap(lying, mode, QIcon::Off);
        icon.addPixmap(standing, mode, QIcon::On);
    }
    return icon;
}

} // namespace pellory::ui
