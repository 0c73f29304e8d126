// Reading the feed document from a local file or a file: URL.
#include "feed/transport.h"

#include "model/hex.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace pellory {

namespace {

// The local path of a file: URL ("file:///p", "file://localhost/p", "file:/p"); nullopt for
// another host.
std::optional<std::string> pathOfFileUrl(std::string_view url) {
    std::string_view rest = url.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost")
            return std::nullopt;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // A percent escape needs two hex digits after the sign: "%20" becomes a blank, and a lone
        // or malformed "%" is kept as it is.
        if (rest[i] == '%' && i + 2 < rest.size() && hexDigit(rest[i + 1]) >= 0 &&
            hexDigit(rest[i + 2]) >= 0) {
            path += static_cast<char>(hexDigit(rest[i + 1]) * 16 + hexDigit(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

FetchResult readFeedFile(const std::string& pathOrUrl, std::size_t maxBody) {
    FetchResult r;
    std::string path = pathOrUrl;
    if (isFileUrl(pathOrUrl)) {
        auto p = pathOfFileUrl(pathOrUrl);
        if (!p) {
            r.error = "only file: URLs of this machine can be read: " + pathOrUrl;
            return r;
        }
        path = std::move(*p);
    }
    if (path.empty()) {
        r.error = "no file name";
        return r;
    }
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        r.error = "cannot open " + path + ": " + std::strerror(errno);
        return r;
    }
    char buffer[64 * 1024];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
        // The size is checked before appending, so the body never passes maxBody and the
        // subtraction cannot wrap. With a limit of 100 KiB, the second full 64 KiB read is refused
        // and the partial body is dropped.
        if (n > maxBody - r.body.size()) {
            r.body.clear();
            r.error = path + " is larger than " + std::to_string(maxBody) + " bytes";
            return r;
        }
        r.body.append(buffer, n);
        // A short read ends the loop. At end of file it is success, and ferror tells a read
        // failure apart.
        if (n < sizeof buffer) {
            if (std::ferror(f.get())) {
                r.body.clear();
                r.error = "cannot read " + path + ": " + std::strerror(errno);
                return r;
            }
            break;
        }
    }
    r.ok = true;
    return r;
}

} // namespace pellory
