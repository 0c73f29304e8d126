#pragma once
// Which window system the window runs on. Placement, staying on top, dragging by any button and
// coming to the front need X11; a Wayland compositor keeps them to itself. So unless the user
// chose a platform, the toolkit tries X11 first (XWayland on a Wayland desktop) and Wayland
// only when no X display answers.

#include <string>
#include <vector>

namespace pellory::desktop {

// The toolkit's argument list: the program's name and, when `chosenPlatform` (the value of
// QT_QPA_PLATFORM, null when unset) names none, "-platform xcb;wayland". Given as arguments, not
// through the environment, so that no child process inherits the choice.
std::vector<std::string> toolkitArguments(const char* program, const char* chosenPlatform);

// Whether the running toolkit talks to a Wayland compositor directly, not through XWayland.
bool onNativeWayland();

} // namespace pellory::desktop
