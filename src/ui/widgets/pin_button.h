#pragma once
// The keep-on-top button: while the mouse holds the released button down it shows its "being
// clicked" glyph, the standing pin, which the icon keeps as its On state.

#include "ui/widgets/glyph_button.h"

namespace pellory::ui {

class PinButton : public GlyphButton {
public:
    using GlyphButton::GlyphButton;

protected:
    void initStyleOption(QStyleOptionToolButton* option) const override;
};

} // namespace pellory::ui
