#pragma once
// Synthetic input for the offscreen window tests: events go through the application's notify,
// so event filters see them as they would see real input.

#include <QPoint>
#include <Qt>

class QWidget;

namespace pellory::ui::testing {

// A mouse event at `local` in `widget`'s coordinates; the global position follows from the
// widget's place on the screen at the moment of sending.
bool sendMouse(QWidget* widget, int type, QPoint local, Qt::MouseButton button = Qt::LeftButton);
void mousePress(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton);
void mouseRelease(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton);
void mouseClick(QWidget* widget, QPoint local);
void mouseDoubleClick(QWidget* widget, QPoint local);
// A move with the left button held when `held`, a hover otherwise.
void mouseMove(QWidget* widget, QPoint local, bool held);
// A press of `button` at `from`, moves to `to` in a few steps and a release there, all in
// `widget`'s coordinates as they were at the press.
void mouseDrag(QWidget* widget, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton);

// A key press and release; returns whether the press was accepted by someone.
bool keyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Lets posted events run.
void processEvents();

} // namespace pellory::ui::testing
