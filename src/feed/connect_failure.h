#pragma once
// Plain words for a feed host that could not be reached, for the status row and the companion.

#include <string>
#include <string_view>

namespace pellory {

// "Could not connect to localhost:8080 (connection refused)"; the reason comes from the
// system's error number (0 or an unknown number: no reason in brackets).
std::string connectFailureText(std::string_view host, long port, int osErrno);
// "Could not find the host example.invalid".
std::string hostNotFoundText(std::string_view host);

} // namespace pellory
