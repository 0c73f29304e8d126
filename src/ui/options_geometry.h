#pragma once
// Where the options dialog's controls stand. The dialog keeps its size, so each control has its
// rectangle alone; the one place to move one.

#include <QRect>
#include <QSize>

#include <array>

namespace pellory::ui {

struct OptionsGeometry {
    QSize size;
    QRect headerLabel;
    QRect newsGroup;
    // Inside the group box: the high, medium, low and holiday boxes, top to bottom.
    std::array<QRect, 4> impactBoxes;
    // The label takes its text's size from here.
    QRect currenciesLabel;
    QRect currencyList;
    // The least width: the label grows to its text, never into the drop-down's frame.
    QRect intervalLabel;
    // The frame drawn behind the drop-down is this rectangle too.
    QRect intervalBox;
    // The least width: the box grows to its text.
    QRect trayBox;
    // The frames drawn behind the two buttons are these rectangles too.
    QRect okButton;
    QRect cancelButton;
};

inline constexpr OptionsGeometry kOptionsGeometry{
    .size = {288, 300},
    .headerLabel = {75, 8, 163, 16},
    .newsGroup = {21, 40, 119, 121},
    .impactBoxes = {{{21, 24, 76, 16}, {21, 46, 76, 16}, {21, 70, 76, 16}, {21, 92, 76, 16}}},
    .currenciesLabel = {167, 40, 61, 16},
    .currencyList = {167, 62, 94, 99},
    .intervalLabel = {42, 182, 110, 16},
    .intervalBox = {166, 180, 72, 22},
    .trayBox = {42, 211, 166, 17},
    .okButton = {60, 258, 80, 22},
    .cancelButton = {167, 258, 80, 22},
};

} // namespace pellory::ui
