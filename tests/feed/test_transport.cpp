/*
 * Tests the feed transports against a local HTTP(S) server: redirects, request headers, size and
 * time caps, failure reasons, certificate checks, routing by address, Retry-After and
 * cancellation. Each test gives a TestHttpServer canned answers, fetches through CurlTransport or
 * AddressTransport with a cancel flag, and checks the FetchResult and the requests the server
 * recorded. Cases run through downloadEvents also check that a failed download leaves newsList and
 * lastUpdate as cachedState built them. The last test destroys a RefreshWorker while its download
 * is in flight.
 */
#include "feed/download.h"
#include "feed/refresh_worker.h"
#include "feed/retry_after.h"
#include "feed/transport.h"
#include "model/version.h"

#include "feed_test_support.h"
#include "http_test_server.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace pellory {
namespace {

using test::at;
using test::CannedResponse;
using test::TestHttpServer;
using test::utcAt;
using Clock_ = std::chrono::steady_clock;

// Uses the steady clock, so a time bound cannot be upset by a change of the system clock.
double secondsSince(Clock_::time_point start) {
    return std::chrono::duration<double>(Clock_::now() - start).count();
}

// The one cached event and a lastUpdate earlier than the test clock's reading let a test see
// whether a download merged anything or changed lastUpdate.
AppState cachedState(const std::string& url) {
    AppState state;
    state.feedUrl = url;
    state.newsList.append(NewsEvent{"Cached", "USD", utcAt(2016, 1, 4, 13, 30), impactHigh});
    state.lastUpdate = at(2016, 1, 9, 8, 0);
    return state;
}

// Each test gets a fresh server and request log, with the feed at its usual path and /moved
// redirecting to it.
class TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        feed_ = test::fixture("six_events.xml");
        server_.route("/ffcal_week_this.xml", {200, {}, feed_, true, 0, 0});
        // The Location is relative, so the transport has to resolve it against the request
        // address.
        server_.route("/moved", {302, {{"Location", "/ffcal_week_this.xml"}}, "", true, 0, 0});
    }

    std::string feed_;
    TestHttpServer server_;
    FixedClock clock_{utcAt(2016, 1, 10, 9, 0)};
};

TEST_F(TransportTest, FeedIsFetchedAndMerged) {
    AddressTransport transport(AddressTransport::Others::network);
    // The flag is never set, so only the server's answers decide the outcome.
    const std::atomic<bool> cancel{false};
    const FetchResult r = transport.fetch(server_.url("/moved"), cancel);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.httpStatus, 200);
    EXPECT_EQ(r.body, feed_);

    const auto requests = server_.requests();
    // The server logs both the 302 and the followed request; index 1 is the request made after the
    // redirect.
    ASSERT_EQ(requests.size(), 2u); // the redirect is followed
    EXPECT_EQ(requests[1].path, "/ffcal_week_this.xml");
    EXPECT_EQ(requests[1].headers.at("user-agent"), std::string("Pellory/") + kVersionText);
    // No Accept-Encoding is sent, which fits the next test, where a gzip-labelled body comes back
    // untouched.
    EXPECT_EQ(requests[1].headers.count("accept-encoding"), 0u);

    AppState state = cachedState(server_.url("/ffcal_week_this.xml"));
    // The same transport then serves downloadEvents; the merge adds to the cached event, and
    // lastUpdate takes the clock's reading.
    EXPECT_TRUE(downloadEvents(state, transport, test::englishFormats(), clock_));
    EXPECT_EQ(state.newsList.size(), 7u);
    EXPECT_EQ(state.lastUpdate, clock_.now());
}

TEST_F(TransportTest, CompressedBodyIsNotInflated) {
    // The explicit length of 20 keeps the embedded zero bytes that a C-string constructor would
    // cut off.
    const std::string gzipBytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00\x00\x00\x00\x00"
                                "\x00\x00\x00\x00",
                                20);
    server_.route("/gz", {200, {{"Content-Encoding", "gzip"}}, gzipBytes, true, 0, 0});
    CurlTransport transport;
    const std::atomic<bool> cancel{false};
    const FetchResult r = transport.fetch(server_.url("/gz"), cancel);
    ASSERT_TRUE(r.ok) << r.error;
    // A byte-for-byte match shows the transport did not inflate the body.
    EXPECT_EQ(r.body, gzipBytes);
}

// Every failure leaves NewsList and LastUpdate as they were, with a reason, within its time-out.
TEST_F(TransportTest, FailuresLeaveTheStateUntouched) {
    // The routes are named after their cases: /slow against the quick time-out, /huge and /long
    // against the 1000-byte cap, without and with a declared length.
    server_.route("/slow", {200, {}, feed_, true, 10000, 0});
    server_.route("/huge", {200, {}, "", false, 0, 1u << 20});
    server_.route("/long", {200, {}, std::string(4096, 'x'), true, 0, 0});
    // A redirect to itself, so only the redirect limit can end the fetch.
    server_.route("/loop", {302, {{"Location", "/loop"}}, "", true, 0, 0});
    server_.route("/tofile", {302, {{"Location", "file:///etc/hostname"}}, "", true, 0, 0});
    server_.route("/busy", {429, {{"Retry-After", "120"}}, "slow down", true, 0, 0});
    server_.route("/bigheader",
                  {200, {{"X-Padding", std::string(1 << 20, 'a')}}, feed_, true, 0, 0});
    // Raw routes send their bytes as they stand: one answer with no status line, one with a status
    // that is not a number.
    server_.routeRaw("/nostatus", "<weeklyevents></weeklyevents>\r\n\r\n");
    server_.routeRaw("/badstatus", "HTTP/1.1 abc\r\n\r\n");
    server_.route("/part",
                  {206, {{"Content-Range", "bytes 0-99/5000"}}, feed_.substr(0, 100), true, 0, 0});

    // A 400 ms total time-out keeps the slow case under its 3 s bound.
    TransportOptions quick;
    quick.connectTimeoutMs = 2000;
    quick.totalTimeoutMs = 400;
    TransportOptions small;
    small.maxBody = 1000;

    struct Case {
        std::string name;
        std::string url;
        TransportOptions options;
        long status;
        std::string reason;
        double maxSeconds;
    };
    // A port with nothing listening gives a refused connection, and the expected reason names that
    // host and port.
    const std::string closed = "127.0.0.1:" + std::to_string(test::closedPort());
    const Case cases[] = {
        {"404", server_.url("/nothing-here"), {}, 404, "HTTP 404", 5},
        {"refused",
         "http://" + closed + "/x",
         {},
         0,
         "Could not connect to " + closed + " (connection refused)",
         5},
        {"slower than the time-out", server_.url("/slow"), quick, 0, "imeout", 3},
        {"over the cap, no length", server_.url("/huge"), small, 200, "larger than 1000", 5},
        {"over the cap, with length", server_.url("/long"), small, 200, "larger than 1000", 5},
        {"redirect loop", server_.url("/loop"), {}, 302, "more than 5 redirects", 5},
        {"redirect to file:", server_.url("/tofile"), {}, 302, "refused", 5},
        {"file: not allowed", "file://" + test::fixturePath("six_events.xml"), {}, 0, "refused", 5},
        {"429", server_.url("/busy"), {}, 429, "HTTP 429", 5},
        {"1 MB header line", server_.url("/bigheader"), {}, 200, "header line longer than", 5},
        {"no status line", server_.url("/nostatus"), {}, 0, "not an HTTP response", 5},
        {"bad status line", server_.url("/badstatus"), {}, 0, "not an HTTP response", 5},
        {"206 never asked for", server_.url("/part"), {}, 206, "partial answer is refused", 5},
    };
    // Each case gets a fresh transport with its own options; the download must fail within
    // maxSeconds, give a reason containing the expected text, and leave the cached state as it was
    // copied.
    for (const auto& c : cases) {
        CurlTransport transport(c.options);
        AppState state = cachedState(c.url);
        const AppState before = state;
        std::string error;
        const auto start = Clock_::now();
        EXPECT_FALSE(downloadEvents(state, transport, test::englishFormats(), clock_, &error))
            << c.name;
        EXPECT_LT(secondsSince(start), c.maxSeconds) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(test::snapshot(state.newsList), test::snapshot(before.newsList)) << c.name;
        EXPECT_EQ(state.lastUpdate, before.lastUpdate) << c.name;

        const std::atomic<bool> cancel{false};
        // A direct fetch reports the last HTTP status received: 0 when no valid status arrived,
        // 302 for both redirect failures and 200 for the over-cap bodies.
        EXPECT_EQ(transport.fetch(c.url, cancel).httpStatus, c.status) << c.name;
    }
    // 1 + 5 redirects per loop fetch, two fetches.
    std::size_t loops = 0;
    for (const auto& r : server_.requests())
        loops += r.path == "/loop";
    // Each loop fetch makes the first request plus 5 followed ones, 6 in all; downloadEvents and
    // the direct fetch make 12.
    EXPECT_EQ(loops, 12u);
}

std::string tlsFile(const std::string& name) {
    return std::string(PELLORY_FIXTURES) + "/tls/" + name;
}

// The feed over HTTPS: a certificate nobody vouches for is refused as such, not as any failure;
// trusted through the CA file it is accepted, but only for the names it was made for.
TEST(TransportTls, CertificateIsVerified) {
    // Two HTTPS servers share one key but present different certificates.
    TestHttpServer localhost({tlsFile("localhost.pem"), tlsFile("key.pem")});
    TestHttpServer otherHost({tlsFile("other-host.pem"), tlsFile("key.pem")});
    const std::string feed = test::fixture("six_events.xml");
    for (TestHttpServer* server : {&localhost, &otherHost})
        server->route("/ffcal_week_this.xml", {200, {}, feed, true, 0, 0});
    TransportOptions trustLocalhost;
    trustLocalhost.caFile = tlsFile("localhost.pem");
    TransportOptions trustOtherHost;
    trustOtherHost.caFile = tlsFile("other-host.pem");
    // A refusal has to begin with libcurl's own text for a failed peer verification, so a
    // certificate problem cannot pass as some other failure.
    const std::string certificateError = curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION);

    struct Case {
        const char* name;
        TestHttpServer& server;
        TransportOptions options;
        std::string host;
        bool accepted;
    };
    // The system store accepts neither server; a CA file holding the matching certificate is
    // accepted by address and by name; a wrong CA file, or a trusted certificate made for another
    // name, is refused.
    const Case cases[] = {
        {"system trust store", localhost, {}, "127.0.0.1", false},
        {"system trust store, by name", localhost, {}, "localhost", false},
        {"CA file with the certificate", localhost, trustLocalhost, "127.0.0.1", true},
        {"CA file with the certificate, by name", localhost, trustLocalhost, "localhost", true},
        {"CA file with another certificate", localhost, trustOtherHost, "127.0.0.1", false},
        {"trusted certificate for another name", otherHost, trustOtherHost, "127.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = c.server.requestCount();
        CurlTransport transport(c.options);
        const std::atomic<bool> cancel{false};
        // The host argument lets the same server be addressed by IP or by name.
        const FetchResult r = transport.fetch(c.server.url("/ffcal_week_this.xml", c.host), cancel);
        EXPECT_EQ(r.ok, c.accepted) << r.error;
        if (c.accepted) {
            EXPECT_EQ(r.httpStatus, 200);
            EXPECT_EQ(r.body, feed);
            EXPECT_EQ(c.server.requestCount(), before + 1);
        } else {
            EXPECT_EQ(r.error.rfind(certificateError, 0), 0u) << r.error;
            EXPECT_EQ(r.body, "");
            // An unchanged count shows the handshake failed before any HTTP request was sent.
            EXPECT_EQ(c.server.requestCount(), before) << "no request may pass a refused handshake";
        }
    }
}

// The address picks the road: http(s) goes to libcurl, which never reads a file; a file: URL
// of this machine is read from disk; any other address goes to libcurl in the window (which
// refuses it) and to the file reader in the companion (a path).
TEST_F(TransportTest, AddressPicksTheRoad) {
    using Others = AddressTransport::Others;
    const std::string path = test::fixturePath("six_events.xml");
    const std::atomic<bool> cancel{false};
    struct Case {
        Others others;
        std::string address;
        bool read;
    };
    // Every file: form reaches the disk under both settings; a bare path is read only with
    // Others::file; ftp under Others::network, a file: URL with another host and a missing file
    // all fail.
    const Case cases[] = {
        {Others::network, "file://" + path, true},
        {Others::network, "FILE://" + path, true},
        {Others::network, "file://localhost" + path, true},
        {Others::network, "file:" + path, true},
        {Others::network, path, false},
        {Others::network, "ftp://127.0.0.1" + path, false},
        {Others::file, "file://" + path, true},
        {Others::file, path, true},
        {Others::file, "file://elsewhere/etc/hostname", false},
        {Others::file, test::fixturePath("missing.xml"), false},
    };
    for (const Case& c : cases) {
        AddressTransport transport(c.others);
        const FetchResult r = transport.fetch(c.address, cancel);
        EXPECT_EQ(r.ok, c.read) << c.address << ": " << r.error;
        if (c.read) {
            EXPECT_EQ(r.body, feed_) << c.address;
        }
    }
    // An http address reaches the server under both settings, which makes the count of 2 below.
    for (const Others others : {Others::network, Others::file})
        EXPECT_EQ(AddressTransport(others).fetch(server_.url("/ffcal_week_this.xml"), cancel).body,
                  feed_);
    EXPECT_EQ(server_.requestCount(), 2u);

    TransportOptions small;
    small.maxBody = 100;
    // The file reader keeps the body cap too: a 100-byte limit refuses the fixture.
    EXPECT_FALSE(AddressTransport(Others::file, small).fetch(path, cancel).ok);
    // The scheme test ignores case and needs a full "http:" or "https:" prefix, so "httpx" and a
    // bare "http" are not network addresses.
    EXPECT_TRUE(isNetworkAddress("HTTPS://example.org/feed.xml"));
    EXPECT_FALSE(isNetworkAddress("httpx://example.org/feed.xml"));
    EXPECT_FALSE(isNetworkAddress("http"));
}

TEST_F(TransportTest, RetryAfterIsReported) {
    server_.route("/busy", {429, {{"Retry-After", "120"}}, "", true, 0, 0});
    // The Date and Retry-After dates are five minutes apart, and 300 seconds is expected.
    server_.route("/down", {503,
                            {{"Date", "Sun, 10 Jan 2016 09:00:00 GMT"},
                             {"Retry-After", "Sun, 10 Jan 2016 09:05:00 GMT"}},
                            "",
                            true,
                            0,
                            0});
    // A Retry-After on a 404 is not reported; here it counts for the 429 and the 503.
    server_.route("/gone", {404, {{"Retry-After", "120"}}, "", true, 0, 0});
    CurlTransport transport;
    const std::atomic<bool> cancel{false};
    EXPECT_EQ(transport.fetch(server_.url("/busy"), cancel).retryAfterSeconds, 120);
    EXPECT_EQ(transport.fetch(server_.url("/down"), cancel).retryAfterSeconds, 300);
    EXPECT_EQ(transport.fetch(server_.url("/gone"), cancel).retryAfterSeconds, std::nullopt);

    const std::int64_t now = 1452416400; // 2016-01-10 09:00:00 UTC
    // Spaces around a number are ignored, a date already past gives 0 rather than a negative wait,
    // and the older weekday-name date form is read too.
    EXPECT_EQ(parseRetryAfter(" 0 ", now), 0);
    EXPECT_EQ(parseRetryAfter("Sun, 10 Jan 2016 08:00:00 GMT", now), 0);
    EXPECT_EQ(parseRetryAfter("Sunday, 10-Jan-16 09:01:00 GMT", now), 60);
    // A word, an empty value and a negative number all give no value.
    EXPECT_EQ(parseRetryAfter("soon", now), std::nullopt);
    EXPECT_EQ(parseRetryAfter("", now), std::nullopt);
    EXPECT_EQ(parseRetryAfter("-5", now), std::nullopt);
}

TEST_F(TransportTest, CancelEndsATransferQuickly) {
    server_.route("/slow", {200, {}, feed_, true, 10000, 0});
    CurlTransport transport;
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        // The flag is set 200 ms in, while the slow route is still answering.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel.store(true);
    });
    const auto start = Clock_::now();
    const FetchResult r = transport.fetch(server_.url("/slow"), cancel);
    canceller.join();
    EXPECT_FALSE(r.ok);
    // The 2 s bound shows cancellation ended the transfer, not the route's own delay or a
    // time-out.
    EXPECT_LT(secondsSince(start), 2.0);
    EXPECT_NE(r.error.find("cancelled"), std::string::npos) << r.error;
}

// Closing the window during a real download: the worker is cancelled through libcurl, the
// result is dropped, and the body never runs.
TEST_F(TransportTest, DisposalDuringARealDownloadDiscardsIt) {
    server_.route("/slow", {200, {}, feed_, true, 10000, 0});
    CurlTransport transport;
    AppState state = cachedState(server_.url("/slow"));
    const AppState before = state;
    std::atomic<int> done{0};
    const auto start = Clock_::now();
    {
        // The completion callback only counts, so any call after disposal would show in done.
        RefreshWorker worker(state, fetchThrough(transport), test::englishFormats(), clock_,
                             [&] { ++done; });
        ASSERT_TRUE(worker.timerTick());
        // Waits until the server has seen the request, so the transfer is really in flight when
        // the worker is destroyed at the end of the block.
        while (server_.requestCount() == 0 && secondsSince(start) < 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Destruction returned quickly, so the cancel reached the transfer instead of waiting out the
    // slow answer.
    EXPECT_LT(secondsSince(start), 3.0);
    // A zero count means the completion was never posted, and the unchanged state shows nothing
    // was merged.
    EXPECT_EQ(done.load(), 0);
    EXPECT_EQ(test::snapshot(state.newsList), test::snapshot(before.newsList));
    EXPECT_EQ(state.lastUpdate, before.lastUpdate);
}

} // namespace
} // namespace pellory
