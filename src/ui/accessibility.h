#pragma once
// What assistive technology reads of the controls the window draws itself: the event grid as a
// list whose rows read as sentences, the calendar as a table of its days under its title's
// parts, and the main window as a frame named by its title. Qt asks for these interfaces only
// once an assistive technology asks for the window; until then nothing here runs.

class QAccessibleInterface;
class QObject;
class QString;

namespace pellory::ui {

// Registers the factories of the interfaces with Qt; cheap (no bus, no object made), and safe to
// call more than once.
void installAccessibleInterfaces();

// The interface Qt's factories give `object`, or nullptr when it is none of ours.
QAccessibleInterface* accessibleInterfaceFor(const QString& className, QObject* object);

} // namespace pellory::ui
