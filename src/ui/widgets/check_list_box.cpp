/*
 * Turns off the view's own check handling and applies its own. A left press inside the style's
 * check-indicator rectangle toggles the item, and the pressed row is recorded. A release on that
 * same row raises onClick, and a double click clears the row so its release raises nothing. Space
 * toggles the current item, while other keys go to the list and raise onClick only when the
 * current row changed.
 */
#include "ui/widgets/check_list_box.h"

#include "model/comma_text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionViewItem>

#include <vector>

namespace pellory::ui {

void toggleCheck(QListWidgetItem* item) {
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

QListWidgetItem* CheckListBox::addCheckItem(const QString& text) {
    // Passing the list as parent appends the item and gives the list ownership of it.
    auto* item = new QListWidgetItem(text, this);
    // Not user-checkable: the view's own toggling (on release, and once more on the release
    // that ends a double click) would not follow the rules above, so we toggle ourselves.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

// Builds the option the delegate draws with and forces the check-indicator feature, so the
// rectangle matches where the style paints the mark.
QRect CheckListBox::checkRect(int row) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.index = model()->index(row, 0);
    option.rect = visualRect(option.index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.text = option.index.data().toString();
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void CheckListBox::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    QListWidgetItem* item = itemAt(at);
    // Any left press on an item records its row, whether or not it lands on the mark.
    pressedRow_ = item && event->button() == Qt::LeftButton ? row(item) : -1;
    // The toggle comes before the list's own press handling changes the selection.
    if (item && event->button() == Qt::LeftButton && checkRect(row(item)).contains(at))
        toggleCheck(item);
    QListWidget::mousePressEvent(event);
}

void CheckListBox::mouseReleaseEvent(QMouseEvent* event) {
    // A release on a row other than the pressed one, or outside every item, raises no click.
    QListWidget::mouseReleaseEvent(event);
    QListWidgetItem* item = itemAt(event->position().toPoint());
    const bool click = item && event->button() == Qt::LeftButton && row(item) == pressedRow_;
    pressedRow_ = -1;
    if (click && onClick)
        onClick();
}

void CheckListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    // The release that ends a double click is no click of its own.
    pressedRow_ = -1;
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()) && onDblClick)
        onDblClick();
}

void CheckListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (QListWidgetItem* item = currentItem())
            toggleCheck(item);
        event->accept();
        return;
    }
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    // Keys that leave the current row in place, such as Down on the last row, raise nothing.
    if (currentRow() != before && onClick)
        onClick();
}

std::string checkedCommaText(const QListWidget& box) {
    std::vector<std::string> checked;
    for (int i = 0; i < box.count(); ++i) {
        if (box.item(i)->checkState() == Qt::Checked)
            checked.push_back(box.item(i)->text().toStdString());
    }
    return writeCommaText(checked);
}

} // namespace pellory::ui
