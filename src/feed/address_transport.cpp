/*
 * Chooses how a feed address is fetched. Addresses with an http or https scheme go to the curl
 * transport, and file URLs are read from disk. Anything else follows others_.
 */
#include "feed/transport.h"

#include "model/text.h"

namespace pellory {

namespace {
bool hasScheme(std::string_view address, std::string_view scheme) {
    return address.size() > scheme.size() && address[scheme.size()] == ':' &&
           equalsIgnoreAsciiCase(address.substr(0, scheme.size()), scheme);
}
} // namespace

bool isNetworkAddress(std::string_view address) {
    return hasScheme(address, "http") || hasScheme(address, "https");
}

bool isFileUrl(std::string_view url) {
    return hasScheme(url, "file");
}

AddressTransport::AddressTransport(Others others, TransportOptions options)
    : curl_(options), others_(others) {}

FetchResult AddressTransport::fetch(const std::string& address, const std::atomic<bool>& cancel) {
    const bool network =
        isNetworkAddress(address) || (!isFileUrl(address) && others_ == Others::network);
    if (network)
        return curl_.fetch(address, cancel);
    // A local read is capped at the same body limit as a network fetch.
    return readFeedFile(address, curl_.options().maxBody);
}

} // namespace pellory
