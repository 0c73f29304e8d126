#include "app/cli/cli_commands.h"

#include "feed/child_fetch.h"
#include "feed/feed_batch.h"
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

// Whatever the feed does to the transfer or the parser stays inside these bounds.
void limitThisProcess() {
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The window may have gone before the line above.
    if (::getppid() != parent)
        ::_exit(1);
    // The transfer's own limits end it within 60 s; this ends everything else.
    ::alarm(kFetchDeadlineSeconds);
    if (kFetchMemoryLimited) {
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
    FetchedFeed fetched = fetchFeed(transport, url, formats, clock.now(), never);
    // The window's cache keeps 10,000 events at most: more would only cost its memory.
    if (fetched.batch)
        capBatch(*fetched.batch);
    out << fetchedToJson(fetched);
    // Output lost on the way (a full disk) is the caller's to report: it owns the stream.
    out.flush();
    return 0;
}

} // namespace pellory::cli
