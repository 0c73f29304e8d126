/*
 * Checks that connectFailureText builds one sentence from a host, a port and an errno, and that
 * hostNotFoundText names the host it could not find. The sentence adds a plain reason in
 * parentheses for a refused connection, an unreachable network or host, and a timeout.
 */
#include "feed/connect_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace pellory {
namespace {

TEST(ConnectFailure, PlainWordsForTheSystemsReason) {
    struct Case {
        const char* host;
        long port;
        int osErrno;
        const char* text;
    };
    // Errno 0 and an errno with no listed reason, such as EIO, both give the bare sentence, and
    // port 0 drops the ':port' part.
    const Case cases[] = {
        {"localhost", 8080, ECONNREFUSED,
         "Could not connect to localhost:8080 (connection refused)"},
        {"feeds.example.com", 443, ENETUNREACH,
         "Could not connect to feeds.example.com:443 (network unreachable)"},
        {"10.0.0.9", 80, EHOSTUNREACH, "Could not connect to 10.0.0.9:80 (host unreachable)"},
        {"10.0.0.9", 80, ETIMEDOUT, "Could not connect to 10.0.0.9:80 (no answer in time)"},
        {"localhost", 8080, 0, "Could not connect to localhost:8080"},
        {"localhost", 8080, EIO, "Could not connect to localhost:8080"},
        {"localhost", 0, ECONNREFUSED, "Could not connect to localhost (connection refused)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(connectFailureText(c.host, c.port, c.osErrno), c.text) << c.osErrno;
    EXPECT_EQ(hostNotFoundText("feeds.example.invalid"),
              "Could not find the host feeds.example.invalid");
}

} // namespace
} // namespace pellory
