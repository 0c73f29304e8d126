#pragma once
// A list of check boxes with the click rules the options dialog relies on: a left press on an
// item's check mark toggles it; the space key toggles the current item; neither raises `onClick`
// by itself. `onClick` follows every mouse click on an item (after the toggle of its press) and
// every key that moves the current item; `onDblClick` follows a double click, which toggles
// nothing by itself.

#include <QListWidget>
#include <QRect>

#include <functional>
#include <string>

namespace pellory::ui {

class CheckListBox : public QListWidget {
public:
    using QListWidget::QListWidget;

    std::function<void()> onClick;
    std::function<void()> onDblClick;

    // Adds a checkable item; its check state is changed by the program or by the rules above.
    QListWidgetItem* addCheckItem(const QString& text);
    // Where the check mark of the item in `row` is drawn, in viewport coordinates.
    QRect checkRect(int row) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int pressedRow_ = -1;
};

// Checks an unchecked item and unchecks a checked one.
void toggleCheck(QListWidgetItem* item);

// The checked items' texts, in item order, as comma text.
std::string checkedCommaText(const QListWidget& box);

} // namespace pellory::ui
