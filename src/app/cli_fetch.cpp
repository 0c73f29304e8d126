#include "app/cli_commands.h"

#include "feed/fetch_json.h"
#include "feed/transport.h"

#include <atomic>
#include <csignal>
#include <ostream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace pellory::cli {

namespace {

// Sanitizer builds reserve terabytes of address space and cannot start under a memory limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLimitMemory = false;
#else
constexpr bool kLimitMemory = true;
#endif
#else
constexpr bool kLimitMemory = true;
#endif

// Whatever the feed does to the transfer or the parser stays inside these bounds.
void limitThisProcess() {
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The window may have gone before the line above.
    if (::getppid() != parent)
        ::_exit(1);
    // The transfer's own limits end it within 60 s; this ends everything else.
    ::alarm(kFetchDeadlineSeconds);
    if (kLimitMemory) {
        const rlimit memory{kFetchMemoryBytes, kFetchMemoryBytes};
        ::setrlimit(RLIMIT_AS, &memory);
    }
}

} // namespace

int runFetch(const std::string& url, const Clock& clock, const LocaleFormats& formats,
             std::ostream& out) {
    limitThisProcess();
    AddressTransport transport(AddressTransport::Others::network);
    const std::atomic<bool> never{false};
    out << fetchedToJson(fetchFeed(transport, url, formats, clock.now(), never));
    out.flush();
    return out ? 0 : 1;
}

} // namespace pellory::cli
