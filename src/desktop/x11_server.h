#pragma once
// Questions and requests sent to the X server directly. The questions are answered at the moment
// they are asked, not by the event being handled: a synthetic click or a touchpad tap has often
// been released already, and a window may be gone before the toolkit notices.

#include <cstdint>

namespace pellory::desktop {

// Whether the left button is down at this moment. True where the window system cannot tell,
// so that the press is taken at its word.
bool leftButtonHeldNow();

// Whether the X window `id` still exists. True where the window system cannot tell.
bool x11WindowExists(std::uint32_t id);

// Asks the window manager to activate the X window `id` for a user action at `timestamp` (the
// X server time of a launch), so that its focus-stealing rule lets the window come forward.
void x11Activate(std::uint32_t id, std::uint32_t timestamp);

} // namespace pellory::desktop
