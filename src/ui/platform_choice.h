#pragma once
// Which window system the window runs on. Placement, staying on top, dragging by any button and
// coming to the front need X11; a Wayland compositor keeps them to itself. So unless the user
// chose a platform, the toolkit tries X11 first (XWayland on a Wayland desktop) and Wayland
// only when no X display answers.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace pellory::ui {

// The toolkit's argument list: the program's name and, when `chosenPlatform` (the value of
// QT_QPA_PLATFORM, null when unset) names none, "-platform xcb;wayland". Given as arguments, not
// through the environment, so that no child process inherits the choice.
std::vector<std::string> toolkitArguments(const char* program, const char* chosenPlatform);

// Whether the running toolkit talks to a Wayland compositor directly, not through XWayland.
bool onNativeWayland();

// Brings `window` forward by `raise` for a later start launched with `tokens` (lines
// "XDG_ACTIVATION_TOKEN=..." and "DESKTOP_STARTUP_ID=..."), handing the window system the token
// it needs. Returns false where the desktop may refuse: native Wayland without a token.
bool bringForward(QWidget& window, const std::string& tokens, const std::function<void()>& raise);

// The value of `name` in such token lines; empty when absent.
std::string tokenValue(const std::string& tokens, const std::string& name);
// The X server time a DESKTOP_STARTUP_ID carries after "_TIME"; 0 when it carries none.
std::uint32_t startupTime(const std::string& startupId);

// What a tooltip says where the desktop lacks what a control needs.
inline constexpr const char* kNoStayingOnTop = "This desktop does not let windows stay on top";
inline constexpr const char* kNoNotificationArea = "This desktop has no notification area";

} // namespace pellory::ui
