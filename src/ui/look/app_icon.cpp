#include "ui/look/app_icon.h"

#include "ui/look/theme.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace pellory::ui {

namespace {

// One size's drawing, in pixels. Inside the frame: the bar, then `rows` x `cols` dots of `dot`
// pixels `gap` apart, `padX` and `padY` from the frame's inside and the bar.
struct Layout {
    int size;
    int margin;
    int frame;
    int bar;
    int cols;
    int rows;
    int dot;
    int gap;
};

// Every row satisfies: inner = size - 2 margin - 2 frame = cols dot + (cols - 1) gap + 2 padX
// and inner - bar = rows dot + (rows - 1) gap + 2 padY, with whole, positive pads. At 16 pixels
// three columns of two rows: four would leave a dot half a pixel off the centre.
constexpr Layout kLayouts[] = {
    {16, 1, 1, 4, 3, 2, 2, 2},  {20, 1, 1, 4, 4, 3, 2, 2},    {22, 1, 1, 4, 4, 3, 2, 2},
    {24, 1, 1, 5, 4, 3, 3, 2},  {32, 2, 1, 6, 4, 3, 4, 2},    {48, 3, 2, 9, 4, 3, 5, 4},
    {64, 4, 2, 12, 4, 3, 8, 4}, {128, 8, 4, 24, 4, 3, 16, 8}, {256, 16, 8, 48, 4, 3, 32, 16},
};

struct Box {
    int x, y, w, h;
    QColor colour;
};

// The drawing as boxes, back to front.
std::vector<Box> boxesOf(const Layout& l) {
    const int outer = l.size - 2 * l.margin;
    const int innerLeft = l.margin + l.frame;
    const int inner = outer - 2 * l.frame;
    const int padX = (inner - l.cols * l.dot - (l.cols - 1) * l.gap) / 2;
    const int padY = (inner - l.bar - l.rows * l.dot - (l.rows - 1) * l.gap) / 2;
    std::vector<Box> boxes;
    boxes.push_back({l.margin, l.margin, outer, outer, qcolor(kGrey)});
    boxes.push_back({innerLeft, innerLeft, inner, inner, qcolor(kWhite)});
    boxes.push_back({innerLeft, innerLeft, inner, l.bar, impactColor(impactHigh)});
    const int marked = std::min(2, l.cols - 1);
    for (int row = 0; row < l.rows; ++row)
        for (int col = 0; col < l.cols; ++col) {
            const bool isMarked = row == 1 && col == marked;
            boxes.push_back({innerLeft + padX + col * (l.dot + l.gap),
                             innerLeft + l.bar + padY + row * (l.dot + l.gap), l.dot, l.dot,
                             isMarked ? impactColor(impactMedium) : qcolor(kMidGrey)});
        }
    return boxes;
}

const Layout& layoutFor(int size) {
    for (const Layout& l : kLayouts)
        if (l.size >= size)
            return l;
    return kLayouts[std::size(kLayouts) - 1];
}

} // namespace

const std::vector<int>& appIconSizes() {
    static const std::vector<int> sizes = [] {
        std::vector<int> s;
        for (const Layout& l : kLayouts)
            s.push_back(l.size);
        return s;
    }();
    return sizes;
}

QImage appIconImage(int size) {
    const Layout& l = layoutFor(size);
    QImage image(l.size, l.size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        for (const Box& b : boxesOf(l))
            p.fillRect(QRect(b.x, b.y, b.w, b.h), b.colour);
    }
    if (l.size != size)
        return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QString appIconSvg() {
    // The largest drawing; crisp edges, since every box lies on whole units.
    const Layout& l = kLayouts[std::size(kLayouts) - 1];
    QString svg =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                       "viewBox=\"0 0 %1 %1\" shape-rendering=\"crispEdges\">\n")
            .arg(l.size);
    for (const Box& b : boxesOf(l))
        svg +=
            QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                .arg(b.x)
                .arg(b.y)
                .arg(b.w)
                .arg(b.h)
                .arg(b.colour.name());
    return svg + QStringLiteral("</svg>\n");
}

QIcon appIcon() {
    // Title bars and notification areas draw it at 64 pixels or less, and a desktop that wants
    // more finds the installed icons through the desktop entry: the larger drawings would only
    // cost memory for the window's life and time at start.
    constexpr int kLargestShown = 64;
    QIcon icon;
    for (int size : appIconSizes())
        if (size <= kLargestShown)
            icon.addPixmap(QPixmap::fromImage(appIconImage(size)));
    return icon;
}

} // namespace pellory::ui
