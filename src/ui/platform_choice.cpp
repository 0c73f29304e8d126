#include "ui/platform_choice.h"

#include "ui/x11_state.h"

#include <QGuiApplication>
#include <QWidget>

#include <charconv>

namespace pellory::ui {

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

std::string tokenValue(const std::string& tokens, const std::string& name) {
    const std::string key = name + "=";
    for (std::size_t at = 0; at < tokens.size();) {
        const std::size_t end = std::min(tokens.find('\n', at), tokens.size());
        if (tokens.compare(at, key.size(), key) == 0)
            return tokens.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return {};
}

std::uint32_t startupTime(const std::string& startupId) {
    const std::size_t at = startupId.rfind("_TIME");
    if (at == std::string::npos)
        return 0;
    std::uint32_t time = 0;
    const char* first = startupId.data() + at + 5;
    const char* last = startupId.data() + startupId.size();
    const auto [end, error] = std::from_chars(first, last, time);
    return error == std::errc() && end == last ? time : 0;
}

bool bringForward(QWidget& window, const std::string& tokens, const std::function<void()>& raise) {
    if (onNativeWayland()) {
        // The compositor raises a window only for a token from the launch that asked for it;
        // the toolkit takes it from the environment at the activation, once.
        const std::string token = tokenValue(tokens, "XDG_ACTIVATION_TOKEN");
        if (!token.empty())
            qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
        raise();
        qunsetenv("XDG_ACTIVATION_TOKEN");
        return !token.empty();
    }
    raise();
    // The launch's time lets the window manager's focus-stealing rule see a user's request.
    const std::uint32_t time = startupTime(tokenValue(tokens, "DESKTOP_STARTUP_ID"));
    if (time != 0 && QGuiApplication::platformName() == QLatin1String("xcb"))
        x11Activate(static_cast<std::uint32_t>(window.winId()), time);
    return true;
}

} // namespace pellory::ui
