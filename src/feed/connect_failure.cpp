/*
 * Turns an unreachable feed host into plain words: connectFailureText joins the host, the port
 * when it is above zero, and a bracketed reason mapped from the system's error number, while
 * hostNotFoundText gives the text for a failed name lookup.
 */
#include "feed/connect_failure.h"

#include <cerrno>

namespace pellory {

namespace {

const char* connectReason(int osErrno) {
    switch (osErrno) {
    case ECONNREFUSED:
        return "connection refused";
    case ETIMEDOUT:
        return "no answer in time";
    case ENETUNREACH:
        return "network unreachable";
    case EHOSTUNREACH:
        return "host unreachable";
    case ECONNRESET:
        return "connection reset";
    case EACCES:
    case EPERM:
        return "not permitted";
    default:
        // Any other number, 0 included, yields no reason, and the caller then leaves the brackets
        // out.
        return nullptr;
    }
}

} // namespace

std::string connectFailureText(std::string_view host, long port, int osErrno) {
    std::string text = "Could not connect to ";
    text += host;
    if (port > 0)
        text += ':' + std::to_string(port);
    if (const char* reason = connectReason(osErrno)) {
        text += " (";
        text += reason;
        text += ')';
    }
    return text;
}

std::string hostNotFoundText(std::string_view host) {
    return "Could not find the host " + std::string(host);
}

} // namespace pellory
