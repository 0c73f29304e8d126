#pragma once
// The launch tokens a desktop gives a program it starts (XDG_ACTIVATION_TOKEN on Wayland,
// DESKTOP_STARTUP_ID on X11): a later start hands them to the running window, which needs them
// to be let forward.

#include <QtGui/qwindowdefs.h>

#include <cstdint>
#include <functional>
#include <string>

namespace pellory::desktop {

// The activation tokens of this start, as the running window is sent them.
std::string startTokens();

// Brings the window `window` forward by `raise` for a later start launched with `tokens` (lines
// "XDG_ACTIVATION_TOKEN=..." and "DESKTOP_STARTUP_ID=..."), handing the window system the token
// it needs. Returns false where the desktop may refuse: native Wayland without a token.
bool bringForward(WId window, const std::string& tokens, const std::function<void()>& raise);

// The value of `name` in such token lines; empty when absent.
std::string tokenValue(const std::string& tokens, const std::string& name);
// The X server time a DESKTOP_STARTUP_ID carries after "_TIME"; 0 when it carries none.
std::uint32_t startupTime(const std::string& startupId);

} // namespace pellory::desktop
