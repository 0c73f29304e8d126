#pragma once
// A flat group box: a single line in the window-text colour whose top edge runs through the
// middle of the caption, which stands on the window's background 8 pixels from the left.

#include <QGroupBox>

namespace pellory::ui {

class FlatGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pellory::ui
