#include "ui/widgets/glyph_button.h"

#include "ui/look/device_pixels.h"

#include <QKeyEvent>
#include <QPen>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace pellory::ui {

// Space clicks a button already; Enter does too, as on the desktop's push buttons.
void GlyphButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        click();
        return;
    }
    QToolButton::keyPressEvent(event);
}

void GlyphButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QIcon glyph = option.icon;
    option.icon = QIcon();
    p.drawComplexControl(QStyle::CC_ToolButton, option);
    const QIcon::Mode mode = !(option.state & QStyle::State_Enabled)    ? QIcon::Disabled
                             : (option.state & QStyle::State_MouseOver) ? QIcon::Active
                                                                        : QIcon::Normal;
    const QIcon::State state = (option.state & QStyle::State_On) ? QIcon::On : QIcon::Off;
    const QImage art = glyph.pixmap(option.iconSize, 1.0, mode, state).toImage();
    paintPixelArt(
        p, QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, option.iconSize, rect()), art);
    if (hasFocus()) {
        // A frame in the text colour on the window's background, which the flat button shows
        // through.
        p.setPen(QPen(palette().color(QPalette::WindowText), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace pellory::ui
