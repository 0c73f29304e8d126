// Both ends of the launch-token hand-over: a later start sends the tokens its launcher gave it,
// and the running window uses them to come forward where the desktop asks for proof.

#include "desktop/activation.h"

#include "desktop/toolkit_platform.h"
#include "desktop/x11_server.h"

#include <QGuiApplication>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace pellory::desktop {

std::string startTokens() {
    std::string tokens;
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const char* value = std::getenv(name);
        if (value && *value && !std::strchr(value, '\n'))
            tokens += std::string(name) + "=" + value + "\n";
    }
    return tokens;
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

bool bringForward(WId window, const std::string& tokens, const std::function<void()>& raise) {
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
        x11Activate(static_cast<std::uint32_t>(window), time);
    return true;
}

} // namespace pellory::desktop
