#pragma once
// The entry point's steps, shared by the program and the start-up probe: the user's formats,
// the one AppState, the main window shown centred, the options dialog, then the event loop.

#include <functional>

namespace pellory::ui {

class TfrmMain;

struct StartHooks {
    // Runs once the main window is shown and the options dialog exists, before the loop.
    std::function<void(TfrmMain&)> afterShow;
};

int runApplication(int argc, char** argv, const StartHooks& hooks = {});

} // namespace pellory::ui
