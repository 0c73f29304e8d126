#pragma once
// A tool button whose glyph is pixel art: the style draws the button, the glyph goes on whole
// device pixels at any scale of the screen. Enter clicks it, as on the desktop's push buttons.

#include <QToolButton>

namespace pellory::ui {

class GlyphButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pellory::ui
