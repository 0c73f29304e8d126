#include "ui/look/glyphs.h"

#include "ui/look/theme.h"

#include <QPixmap>

#include <array>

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
    for (int row = 0; row < 6; ++row)
        for (int x = row; x <= 10 - row; ++x)
            image.setPixelColor(x, row, qcolor(kGrey));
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
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled}) {
        icon.addPixmap(lying, mode, QIcon::Off);
        icon.addPixmap(standing, mode, QIcon::On);
    }
    return icon;
}

} // namespace pellory::ui
