#include "feed/connect_failure.h"
#include "feed/retry_after.h"
#include "feed/transport.h"
#include "model/text.h"
#include "model/version.h"

#include <curl/curl.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>

namespace pellory {

namespace {

constexpr int kCancelPollMs = 50;

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    const TransportOptions* options = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    std::string body;
    bool tooLarge = false;
    // Where the exchange of the latest request stands, to name what went wrong in plain words.
    bool requestSent = false;
    bool statusLineSeen = false;
    bool headersComplete = false;
    // Headers of the latest response only: a redirect's headers must not leak into the answer.
    std::optional<std::string> retryAfter;
    std::optional<std::string> date;
};

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * count;
    // Counted here because a server need not send Content-Length (or may lie about it).
    if (len > t->options->maxBody - t->body.size()) {
        t->tooLarge = true;
        return 0; // aborts the transfer with CURLE_WRITE_ERROR
    }
    t->body.append(data, len);
    return len;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * count;
    const std::string_view line(data, len);
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        t->statusLineSeen = true;
        t->headersComplete = false;
        t->retryAfter.reset();
        t->date.reset();
        return len;
    }
    if (line == "\r\n" || line == "\n") {
        t->headersComplete = true;
        return len;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return len;
    const auto name = trimControl(line.substr(0, colon));
    const auto value = trimControl(line.substr(colon + 1));
    if (equalsIgnoreAsciiCase(name, "retry-after"))
        t->retryAfter = std::string(value);
    else if (equalsIgnoreAsciiCase(name, "date"))
        t->date = std::string(value);
    return len;
}

// Called once per request, redirects included, when the connection is there.
int onRequest(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    t->requestSent = true;
    t->statusLineSeen = false;
    t->headersComplete = false;
    return CURL_PREREQFUNC_OK;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* t = static_cast<const Transfer*>(user);
    return t->cancel->load() ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

FetchResult failure(std::string reason, long status = 0) {
    FetchResult r;
    r.httpStatus = status;
    r.error = std::move(reason);
    return r;
}

std::string curlReason(CURLcode code, const char* errorBuffer) {
    std::string reason = curl_easy_strerror(code);
    if (errorBuffer[0] != '\0') {
        reason += ": ";
        reason += errorBuffer;
    }
    return reason;
}

// The host and port of the request that failed, in plain words.
std::string unreachableReason(CURL* e, CURLcode code) {
    const char* effective = nullptr;
    curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective);
    std::string host = "the feed's host";
    long port = 0;
    if (CURLU* u = curl_url()) {
        char* h = nullptr;
        char* p = nullptr;
        if (effective && curl_url_set(u, CURLUPART_URL, effective, 0) == CURLUE_OK) {
            if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK)
                host = h;
            if (curl_url_get(u, CURLUPART_PORT, &p, CURLU_DEFAULT_PORT) == CURLUE_OK)
                port = std::strtol(p, nullptr, 10);
        }
        curl_free(h);
        curl_free(p);
        curl_url_cleanup(u);
    }
    if (code == CURLE_COULDNT_RESOLVE_HOST)
        return hostNotFoundText(host);
    long osErrno = 0;
    curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &osErrno);
    return connectFailureText(host, port, static_cast<int>(osErrno));
}

} // namespace

// libcurl and its TLS library are set up at the first fetch, not when the program starts.
CurlTransport::CurlTransport(TransportOptions options) : options_(options) {}

FetchResult CurlTransport::fetch(const std::string& url, const std::atomic<bool>& cancel) {
    if (cancel.load())
        return failure("the fetch was cancelled");
    initCurlOnce();

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        return failure("libcurl could not be initialised");

    Transfer transfer;
    transfer.options = &options_;
    transfer.cancel = &cancel;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const std::string userAgent = std::string("Pellory/") + kVersionText;

    CURL* e = easy.get();
    bool setupOk = true;
    auto set = [&](CURLcode c) { setupOk = setupOk && c == CURLE_OK; };
    set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer));
    set(curl_easy_setopt(e, CURLOPT_URL, url.c_str()));
    set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(options_.maxRedirects)));
    set(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs));
    set(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options_.totalTimeoutMs));
    set(curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBody)));
    // No Accept-Encoding is sent and nothing is inflated: a small compressed body cannot
    // become a huge one behind the size cap.
    set(curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!options_.caFile.empty())
        set(curl_easy_setopt(e, CURLOPT_CAINFO, options_.caFile.c_str()));
    set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    // A name lookup that hangs is left to finish on its own: without this the cleanup waits for
    // the resolver thread, and the companion's exit with it, for minutes when no name server
    // answers.
    set(curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L));
    set(curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent.c_str()));
    set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onWrite));
    set(curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer));
    set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader));
    set(curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer));
    set(curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &onRequest));
    set(curl_easy_setopt(e, CURLOPT_PREREQDATA, &transfer));
    set(curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &onProgress));
    set(curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer));
    set(curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L));
    if (!setupOk)
        return failure(std::string("libcurl refused an option: ") + errorBuffer);

    // The multi interface lets the wait be cut into short slices, so a cancel is seen within
    // kCancelPollMs even while connecting or resolving.
    if (curl_multi_add_handle(multi.get(), e) != CURLM_OK)
        return failure("libcurl could not start the transfer");
    CURLcode code = CURLE_OK;
    bool cancelled = false;
    bool multiFailed = false;
    for (;;) {
        if (cancel.load()) {
            cancelled = true;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            multiFailed = true;
            break;
        }
        if (running == 0)
            break;
        if (curl_multi_poll(multi.get(), nullptr, 0, kCancelPollMs, nullptr) != CURLM_OK) {
            multiFailed = true;
            break;
        }
    }
    if (!cancelled && !multiFailed) {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == e)
                code = msg->data.result;
        }
    }
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(multi.get(), e);

    if (cancelled || code == CURLE_ABORTED_BY_CALLBACK)
        return failure("the fetch was cancelled", status);
    if (multiFailed)
        return failure("libcurl failed while transferring", status);
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return failure("the response is larger than " + std::to_string(options_.maxBody) + " bytes",
                       status);
    // libcurl reports a header line beyond its limit as lack of memory.
    if (code == CURLE_OUT_OF_MEMORY && transfer.requestSent && !transfer.headersComplete)
        return failure("the server sent a header line longer than libcurl accepts (" +
                           std::to_string(CURL_MAX_HTTP_HEADER / 1024) + " KiB)",
                       status);
    if ((code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_WEIRD_SERVER_REPLY) &&
        transfer.requestSent && !transfer.statusLineSeen)
        return failure("the server's answer is not an HTTP response");
    if (code == CURLE_TOO_MANY_REDIRECTS)
        return failure("more than " + std::to_string(options_.maxRedirects) + " redirects", status);
    if (code == CURLE_UNSUPPORTED_PROTOCOL)
        return failure("refused: " + curlReason(code, errorBuffer), status);
    if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST)
        return failure(unreachableReason(e, code), status);
    if (code != CURLE_OK)
        return failure(curlReason(code, errorBuffer), status);

    // No range is ever asked for, so a part can only be taken for the whole document.
    if (status == 206)
        return failure("the server sent only part of the document (HTTP 206), which was not "
                       "asked for; the partial answer is refused",
                       status);
    if (status < 200 || status > 299) {
        FetchResult r = failure("the server answered HTTP " + std::to_string(status), status);
        if ((status == 429 || status == 503) && transfer.retryAfter) {
            std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
            if (transfer.date) {
                if (const auto serverNow = parseHttpDate(*transfer.date))
                    now = *serverNow;
            }
            r.retryAfterSeconds = parseRetryAfter(*transfer.retryAfter, now);
        }
        return r;
    }

    FetchResult r;
    r.ok = true;
    r.httpStatus = status;
    r.body = std::move(transfer.body);
    return r;
}

} // namespace pellory
