#pragma once
// Rows of a fixed height in a list: the options' drop-down and currency list.

#include <QStyledItemDelegate>

namespace pellory::ui {

class RowHeightDelegate : public QStyledItemDelegate {
public:
    RowHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int height_;
};

} // namespace pellory::ui
