/*
 * Lets the combo box paint itself, then, while it has the focus, repaints its edit field in the
 * highlight colours with the current text.
 */
#include "ui/widgets/interval_box.h"

#include <QPainter>
#include <QStyleOptionComboBox>

namespace pellory::ui {

void IntervalBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    if (!hasFocus())
        return;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The 3-pixel inset keeps the highlight off the box's edge.
    const QRect field =
        style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
            .intersected(rect().adjusted(3, 3, -3, -3));
    QPainter p(this);
    p.fillRect(field, palette().color(QPalette::Highlight));
    p.setPen(palette().color(QPalette::HighlightedText));
    p.drawText(field.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, currentText());
}

} // namespace pellory::ui
