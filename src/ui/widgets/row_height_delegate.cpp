/*
 * Each row keeps the style's width but takes the fixed height given at construction.
 */
#include "ui/widgets/row_height_delegate.h"

namespace pellory::ui {

QSize RowHeightDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
}

} // namespace pellory::ui
