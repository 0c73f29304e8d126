// The entry of the feed module (see feed/feed_module.h).

#include "feed/feed_module.h"

#include "feed/transport.h"

#include <memory>

extern "C" __attribute__((visibility("default"))) void
pellory_feed_fetch_v1(pellory::FeedFetch* out) {
    using namespace pellory;
    // Held by a shared pointer, so every copy of the returned fetch shares one transport that
    // lives as long as any copy does.
    auto transport = std::make_shared<AddressTransport>(AddressTransport::Others::network);
    *out = [transport](const std::string& url, const LocaleFormats& formats, TDateTime now,
                       const std::atomic<bool>& cancel) {
        return fetchFeed(*transport, url, formats, now, cancel);
    };
}
