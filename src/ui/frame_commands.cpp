// The borderless frame and the window's commands.

#include "ui/main_window.h"

#include <QMouseEvent>

namespace pellory::ui {

void TfrmMain::buildFrame() {}
bool TfrmMain::frameEventFilter(QObject*, QEvent*) { return false; }
bool TfrmMain::frameMousePress(QMouseEvent*) { return false; }
bool TfrmMain::frameMouseMove(QMouseEvent*) { return false; }
bool TfrmMain::frameMouseRelease(QMouseEvent*) { return false; }
void TfrmMain::bminimizeClick() {}
void TfrmMain::bontopClick() {}
void TfrmMain::bmenuClick() {}
void TfrmMain::tiClick() {}
void TfrmMain::poptionsClick() {}
void TfrmMain::paboutClick() {}
void TfrmMain::pexitClick() { close(); }
void TfrmMain::linfoClick() {}
bool TfrmMain::FormShortCut(int, Qt::KeyboardModifiers) { return false; }
QPoint TfrmMain::menuPosition() const { return {}; }
QString TfrmMain::aboutText() { return {}; }

} // namespace pellory::ui
