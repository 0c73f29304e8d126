#pragma once
// How the feed document reaches the reader: an HTTP(S) GET through libcurl, or a local file.
// The reader only ever sees a body or a reason.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
    std::string caFile; // tests only: trust the certificates in this PEM file instead
};

// The feed is untrusted: only http/https, redirects to http/https only, bounded in time and
// size, no content decoding, TLS verified.
class CurlTransport final : public FeedTransport {
public:
    explicit CurlTransport(TransportOptions options = {});
    FetchResult fetch(const std::string& url, const std::atomic<bool>& cancel) override;
    const TransportOptions& options() const { return options_; }

private:
    TransportOptions options_;
};

// True for "http:" and "https:" addresses (any case).
bool isNetworkAddress(std::string_view address);
// True for "file:" URLs (any case).
bool isFileUrl(std::string_view url);

// A file path or a file: URL of this machine, failing for files larger than `maxBody`.
FetchResult readFeedFile(const std::string& pathOrUrl,
                         std::size_t maxBody = TransportOptions{}.maxBody);

// The transport the programs use: the address picks the road, libcurl for http and https, the
// local file for file: URLs. Any other address goes where `others` says: to libcurl in the
// window (which refuses other schemes and takes a bare host for http), to the file reader in the
// companion (whose argument may be a plain path). A redirect never leads to a file, as libcurl
// follows only http(s).
class AddressTransport final : public FeedTransport {
public:
    enum class Others { network, file };
    explicit AddressTransport(Others others, TransportOptions options = {});
    FetchResult fetch(const std::string& address, const std::atomic<bool>& cancel) override;

private:
    CurlTransport curl_;
    Others others_;
};

} // namespace pellory
