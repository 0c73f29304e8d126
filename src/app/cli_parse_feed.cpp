#include "app/cli_commands.h"

#include "feed/feed_reader.h"
#include "feed/transport.h"
#include "persistence/settings_file.h"

#include <atomic>
#include <ostream>

namespace pellory::cli {

int runParseFeed(const std::string& source, const Clock& clock, const LocaleFormats& formats,
                 std::ostream& out, std::ostream& err) {
    const bool remote = source.starts_with("http://") || source.starts_with("https://");
    FetchResult fetched;
    if (remote) {
        CurlTransport transport;
        const std::atomic<bool> cancel{false};
        fetched = transport.fetch(source, cancel);
    } else {
        fetched = readFeedFile(source);
    }
    if (!fetched.ok) {
        err << "pellory-cli: cannot load " << source << ": " << fetched.error << '\n';
        return 1;
    }

    std::string error;
    const auto batch = readFeed(fetched.body, formats, clock.now(), &error);
    if (!batch) {
        err << "pellory-cli: cannot read " << source << ": " << error << '\n';
        return 1;
    }
    for (const TNews& n : batch->events)
        out << newsLine(n) << '\n';
    const bool merged = batch->events.size() > 5;
    err << batch->events.size() << " accepted, " << batch->skipped << " skipped; "
        << (merged ? "the batch would be merged" : "the batch would be dropped (five or fewer)")
        << '\n';
    return 0;
}

} // namespace pellory::cli
