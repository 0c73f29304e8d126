#pragma once
// Where the main window's controls stand: each one's rectangle at the design size and the edges
// it follows when the window grows. The one place to move a control; the day view and the chrome
// read it.

#include <QRect>
#include <QSize>

class QWidget;

namespace pellory::ui {

// How a control follows the window's growth past the design size: its edges named here keep
// their distance to the window's right (left and right edges) or bottom (top and bottom edges).
// None: the control stays where it is.
constexpr Qt::Edges kStaysPut{};
constexpr Qt::Edges kFollowsRight = Qt::LeftEdge | Qt::RightEdge;
constexpr Qt::Edges kStretchesRight = Qt::RightEdge;
constexpr Qt::Edges kStretchesRightAndDown = Qt::RightEdge | Qt::BottomEdge;

// How a control's size is set.
enum class Sizing {
    // The rectangle's size.
    fixed,
    // A label sized to its text, at the rectangle's top-left corner.
    toText,
    // A label sized to its text, centred across the rectangle's width at its top.
    toTextCentred,
};

struct Place {
    QRect designed;
    Qt::Edges follows;
    Sizing sizing = Sizing::fixed;

    // The rectangle in a client area of `client` (never smaller than the design size).
    QRect at(QSize client) const;
};

struct MainWindowGeometry {
    QSize designSize;
    Place todayLabel;
    Place newsLabel;
    Place calendarPanel;
    Place newsGrid;
    Place infoLabel;
    Place notesLabel;
    Place notePanel;
    Place minimizeButton;
    Place onTopButton;
    Place menuButton;
};

inline constexpr MainWindowGeometry kMainWindowGeometry{
    .designSize = {615, 410},
    .todayLabel = {{8, 8, 193, 0}, kStretchesRight, Sizing::toTextCentred},
    .newsLabel = {{208, 8, 0, 0}, kFollowsRight, Sizing::toText},
    .calendarPanel = {{8, 26, 193, 165}, kStretchesRight},
    .newsGrid = {{207, 30, 400, 156}, kFollowsRight},
    .infoLabel = {{207, 192, 400, 0}, kFollowsRight, Sizing::toTextCentred},
    .notesLabel = {{9, 194, 0, 0}, kStaysPut, Sizing::toText},
    .notePanel = {{8, 215, 599, 183}, kStretchesRightAndDown},
    .minimizeButton = {{535, 2, 23, 22}, kFollowsRight},
    .onTopButton = {{559, 2, 23, 22}, kFollowsRight},
    .menuButton = {{583, 2, 23, 22}, kFollowsRight},
};

// Puts `control` at `place` in a client area of `client`; a label sized to its text keeps its
// size.
void placeControl(QWidget& control, const Place& place, QSize client);

} // namespace pellory::ui
