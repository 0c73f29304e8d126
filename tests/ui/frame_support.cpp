/*
 * Builds Qt mouse and key events and delivers each one synchronously with QApplication::sendEvent,
 * so handlers have run when a helper returns. The mouse helpers take the global position from the
 * widget's current place on screen. mouseDrag is the exception: it fixes the global origin once at
 * the press.
 */
#include "frame_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace pellory::ui::testing {

namespace {

// Returns what sendEvent returns for the event.
bool sendMouseGlobal(QWidget* widget, QEvent::Type type, QPoint local, QPoint global,
                     Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(local), QPointF(global), button, held, Qt::NoModifier);
    return QApplication::sendEvent(widget, &event);
}

} // namespace

bool sendMouse(QWidget* widget, int type, QPoint local, Qt::MouseButton button) {
    const auto t = static_cast<QEvent::Type>(type);
    // Follows Qt's button convention. A press or double click lists its own button as held; a
    // release lists none; a move names no triggering button.
    Qt::MouseButtons held = Qt::NoButton;
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick)
        held = button;
    return sendMouseGlobal(widget, t, local, widget->mapToGlobal(local),
                           t == QEvent::MouseMove ? Qt::NoButton : button, held);
}

void mousePress(QWidget* widget, QPoint local, Qt::MouseButton button) {
    sendMouse(widget, QEvent::MouseButtonPress, local, button);
}

void mouseRelease(QWidget* widget, QPoint local, Qt::MouseButton button) {
    sendMouse(widget, QEvent::MouseButtonRelease, local, button);
}

void mouseClick(QWidget* widget, QPoint local) {
    mousePress(widget, local);
    mouseRelease(widget, local);
}

// Press, release, double-click event, release: the order a real double click produces, with the
// second press arriving as the double-click event.
void mouseDoubleClick(QWidget* widget, QPoint local) {
    mousePress(widget, local);
    mouseRelease(widget, local);
    sendMouse(widget, QEvent::MouseButtonDblClick, local);
    mouseRelease(widget, local);
}

void mouseMove(QWidget* widget, QPoint local, bool held) {
    sendMouseGlobal(widget, QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton,
                    held ? Qt::LeftButton : Qt::NoButton);
}

void mouseDrag(QWidget* widget, QPoint from, QPoint to, Qt::MouseButton button) {
    // Global positions are fixed at the press: the widget moves under the pointer meanwhile.
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    sendMouseGlobal(widget, QEvent::MouseButtonPress, from, origin + from, button, button);
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
        // Four equal steps: from (0,0) to (8,4) the moves land on (2,1), (4,2), (6,3) and (8,4).
        const QPoint at = from + (to - from) * i / kSteps;
        sendMouseGlobal(widget, QEvent::MouseMove, at, origin + at, Qt::NoButton, button);
    }
    sendMouseGlobal(widget, QEvent::MouseButtonRelease, to, origin + to, button, Qt::NoButton);
}

bool keyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
    // The result reflects only the press; the release is sent either way.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
    return press.isAccepted();
}

void processEvents() {
    QApplication::processEvents();
}

} // namespace pellory::ui::testing
