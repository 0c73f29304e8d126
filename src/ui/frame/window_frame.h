#pragma once
// What stands in for the missing title bar and border of a borderless window: dragging moves
// the window, the resize zones along its edges resize it, and the pointer shows the matching
// cursor. The window system does the moving and resizing when it can; where it refuses (a bare X
// server without a window manager, the offscreen platform) we follow the pointer ourselves.

#include "ui/frame/hit_zones.h"

#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <map>
#include <optional>

class QMouseEvent;
class QWidget;

namespace pellory::ui {

// The geometry after dragging `edges` of `start` by `delta`, kept within [min, max]; the edges
// that are not dragged stay where they were.
QRect resizedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize min, QSize max);

class WindowFrame : public QObject {
public:
    // `resizable`: the edges of the window are resize zones. The frame takes the window's own
    // mouse events (over its background) from then on, before the window sees them.
    WindowFrame(QWidget* window, bool resizable);
    ~WindowFrame() override;

    // A widget drawn on the window (a label, a tool button). Presses in a resize zone resize
    // the window instead of reaching the widget; elsewhere they move the window while `drags`
    // answers true, and reach the widget otherwise.
    void addSurface(QWidget* widget, std::function<bool()> drags);
    // A child with a window of its own (grid, calendar, note): no zones over it. Entering it
    // drops a resize cursor the background may still show.
    void addPlainChild(QWidget* widget);

    // The window system's move and resize; they return false when it refuses, and the frame
    // then follows the pointer itself. Replaceable for tests.
    std::function<bool()> systemMove;
    std::function<bool(Qt::Edges)> systemResize;
    // Whether the left button is still down when the window system would take over; it waits
    // for a release of that button, so a press already released must not reach it.
    std::function<bool()> leftButtonHeld;
    // A Wayland compositor moves a window for any button and nothing else can move it: every
    // button's drag goes to the system there.
    bool systemMovesAnyButton = false;

    // True while the frame itself follows the pointer.
    bool following() const { return op_ != Op::None; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Op { None, Move, Resize };

    bool press(QWidget* source, QMouseEvent* event, bool drags);
    // A pointer move over `under`: follows our own move or resize, or shows the zone cursor.
    bool move(QWidget* under, QMouseEvent* event);
    bool release(QMouseEvent* event);
    void follow(QMouseEvent* event);
    HitZone zoneAt(QPoint global) const;
    void showZoneCursor(QWidget* widget, HitZone zone);

    QWidget* window_;
    bool resizable_;
    std::map<QObject*, std::function<bool()>> surfaces_;
    std::map<QObject*, bool> plainChildren_;
    // The cursor a widget had before a resize cursor replaced it (nullopt: none of its own).
    std::map<QWidget*, std::optional<QCursor>> savedCursors_;

    Op op_ = Op::None;
    Qt::Edges edges_;
    QPoint pressGlobal_;
    QRect startGeometry_;
};

} // namespace pellory::ui
