#pragma once
// Every message of the exchange between a later start and the running window, in one place.
// A request is "KEY=VALUE" lines ended by an empty line; the window answers with one byte. A
// request without a COMMAND line asks the window to come forward: that is all a window of the
// previous release understands, and the lines it does not know it ignores. A new request is one
// more Command and its line here.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pellory::desktop::instance {

// How long a later start waits for each step (connect, send, answer); it never hangs.
inline constexpr std::chrono::milliseconds kStepTimeout{1000};
// All a later start spends on the exchange, whatever the names hold.
inline constexpr std::chrono::milliseconds kStartBudget{1500};
// The most a window reads of one request.
inline constexpr std::size_t kRequestMax = 4096;

enum class Command {
    raise,   // come to the front; the launch's activation tokens go along
    feedUrl, // take this feed address (a URL line; empty: the built-in one)
};

enum class Answer : char {
    broughtForward = 1,
    mayBeRefused = 2, // asked to come forward, but the desktop may not allow it
    unknownCommand = 3,
    feedUrlTaken = 4,   // the window fetches from the address now and saves it
    feedUrlRefused = 5, // the window does not take that address
};

struct Request {
    Command command = Command::raise;
    // The "KEY=VALUE" lines besides the command, each ended by "\n" (the activation tokens).
    std::string lines;
};

inline constexpr std::string_view kCommandKey = "COMMAND=";
// The address of a feedUrl request.
inline constexpr std::string_view kUrlKey = "URL=";

// The command's name on the wire; the raise has none, as before.
inline std::string_view commandName(Command c) {
    switch (c) {
    case Command::raise:
        return {};
    case Command::feedUrl:
        return "FEEDURL";
    }
    return {};
}

inline std::string encode(const Request& r) {
    std::string text;
    if (const std::string_view name = commandName(r.command); !name.empty())
        text.append(kCommandKey).append(name).append("\n");
    return text + r.lines + "\n";
}

// The request a window received (without its ending empty line); nullopt for a command it
// does not know.
inline std::optional<Request> decode(std::string_view text) {
    Request r;
    std::string_view command;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.starts_with(kCommandKey))
            command = line.substr(kCommandKey.size());
        else if (!line.empty())
            r.lines.append(line).append("\n");
        at = end + 1;
    }
    for (const Command c : {Command::raise, Command::feedUrl})
        if (commandName(c) == command) {
            r.command = c;
            return r;
        }
    return std::nullopt;
}

// A request to take `url` as the feed's address ("" for the built-in one); a URL with a line
// break cannot be sent and gives nullopt.
inline std::optional<Request> feedUrlRequest(std::string_view url) {
    if (url.find_first_of("\r\n") != std::string_view::npos)
        return std::nullopt;
    Request r{Command::feedUrl, {}};
    r.lines.append(kUrlKey).append(url).append("\n");
    return r;
}

// The address a feedUrl request carries; nullopt when it has no URL line.
inline std::optional<std::string> requestedUrl(const Request& r) {
    for (std::size_t at = 0; at < r.lines.size();) {
        const std::size_t end = std::min(r.lines.find('\n', at), r.lines.size());
        const std::string_view line = std::string_view(r.lines).substr(at, end - at);
        if (line.starts_with(kUrlKey))
            return std::string(line.substr(kUrlKey.size()));
        at = end + 1;
    }
    return std::nullopt;
}

} // namespace pellory::desktop::instance
