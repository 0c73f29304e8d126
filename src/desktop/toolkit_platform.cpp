#include "desktop/toolkit_platform.h"

#include <QGuiApplication>

namespace pellory::desktop {

std::vector<std::string> toolkitArguments(const char* program, const char* chosenPlatform) {
    std::vector<std::string> args;
    args.emplace_back(program ? program : "pellory");
    if (!chosenPlatform || !*chosenPlatform) {
        // Qt tries the names in order; a stale DISPLAY falls through to Wayland.
        args.emplace_back("-platform");
        args.emplace_back("xcb;wayland");
    }
    return args;
}

bool onNativeWayland() {
    // "wayland", "wayland-egl", "wayland-brcm": every Wayland plugin's name starts alike.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace pellory::desktop
