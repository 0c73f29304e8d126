#pragma once
// The entry point's steps, shared by the program and the start-up probe: the user's formats,
// the one AppState, the main window shown centred, the event loop, and once the window has
// painted, the options dialog.

#include <functional>

namespace pellory::ui {
class MainWindow;
} // namespace pellory::ui

namespace pellory::app {

struct StartHooks {
    // Runs once the main window is shown, before the loop (the options dialog and the refresh
    // worker come after the first paint).
    std::function<void(ui::MainWindow&)> afterShow;
};

int runApplication(int argc, char** argv, const StartHooks& hooks = {});

// The heap's mmap threshold, fixed at the top of main (pellory_main.cpp says why): glibc's own
// starting value, which it would otherwise raise as large blocks are freed.
inline constexpr int kMmapThreshold = 128 * 1024;

} // namespace pellory::app
