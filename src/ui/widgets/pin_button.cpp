/*
 * While the button is held down, its style option is marked On, so the icon draws its On glyph.
 */
#include "ui/widgets/pin_button.h"

#include <QStyleOptionToolButton>

namespace pellory::ui {

void PinButton::initStyleOption(QStyleOptionToolButton* option) const {
    QToolButton::initStyleOption(option);
    if (isDown())
        option->state |= QStyle::State_On;
}

} // namespace pellory::ui
