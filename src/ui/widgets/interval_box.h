#pragma once
// A drop-down that shows only its inner part (a mask cuts its edge, where the style draws the
// focus, and the dialog draws a frame behind it), so a focused box marks its text field the way
// a list's selection looks.

#include <QComboBox>

namespace pellory::ui {

class IntervalBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pellory::ui
