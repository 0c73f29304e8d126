#pragma once
// How the feed document reaches the reader: an HTTP(S) GET through libcurl, or a file for the
// command-line companion and the tests. The reader only ever sees a body or a reason.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pellory {

struct FetchResult {
    bool ok = false; // a 2xx body arrived whole
    long httpStatus = 0;
    std::string body;
    std::string error;                             // a clear reason when !ok
    std::optional<std::int64_t> retryAfterSeconds; // from 429/503 Retry-After
};

class FeedTransport { // called on a worker thread; must be thread-safe
public:
    virtual ~FeedTransport() = default;
    // `cancel` is polled during the transfer; when it becomes true the call returns quickly.
    virtual FetchResult fetch(const std::string& url, const std::atomic<bool>& cancel) = 0;
};

struct TransportOptions {
    long connectTimeoutMs = 15000;
    long totalTimeoutMs = 60000;
    std::size_t maxBody = 16u << 20;
    int maxRedirects = 5;
    bool allowFile = false; // file: URLs, only for a URL the user configured
    std::string caFile;     // tests only: trust the certificates in this PEM file instead
};

// The feed is untrusted: only http/https (file: when allowed), redirects to http/https only,
// bounded in time and size, no content decoding, TLS verified.
class CurlTransport final : public FeedTransport {
public:
    explicit CurlTransport(TransportOptions options = {});
    FetchResult fetch(const std::string& url, const std::atomic<bool>& cancel) override;
    const TransportOptions& options() const { return options_; }

private:
    TransportOptions options_;
};

// Options for fetching `url`: file: is allowed only when the URL itself is a file: URL, which
// can only come from the settings file, never from a redirect.
TransportOptions transportOptionsFor(const std::string& url);

// True for "file:" URLs (any case).
bool isFileUrl(const std::string& url);

// A file path or file: URL, for the companion and tests.
FetchResult readFeedFile(const std::string& path);
// The same, failing for files larger than `maxBody`.
FetchResult readFeedFile(const std::string& path, std::size_t maxBody);

} // namespace pellory
