#include "feed/refresh_worker.h"

#include "fake_transports.h"
#include "feed_test_support.h"
#include "http_test_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pellory {
namespace {

using test::at;
using test::body;
using test::GatedTransport;
using test::utcAt;
using namespace std::chrono_literals;

TEST(RefreshSchedule, DueTest) {
    const LocalTime t = at(2016, 1, 10, 9, 0);
    struct Case {
        std::int32_t interval;
        LocalTime lastUpdate;
        std::int64_t msLater;
        bool due;
    };
    const Case cases[] = {
        {2, kTimeZero, 0, true},                      // never fetched
        {2, t, 900000, false},                        // exactly the interval
        {2, t, 900999, false},                        // whole seconds only
        {2, t, 901000, true},    {2, t, -1000, true}, // a LastUpdate in the future is due
        {2, t, 0, false},                             // just fetched
        {0, t, 300000, false},   {0, t, 301000, true},  {6, t, 10800000, false},
        {6, t, 10801000, true},  {7, t, 900000, false}, {7, t, 901000, true},
        {-1, t, 900000, false},  {-1, t, 901000, true},
    };
    for (const auto& c : cases) {
        AppState state;
        state.updateInterval = c.interval;
        state.lastUpdate = c.lastUpdate;
        FixedClock clock(sameReadingUtc(t));
        clock.advanceMs(c.msLater);
        EXPECT_EQ(refreshDue(state, clock.now()), c.due)
            << "interval " << c.interval << ", " << c.msLater << " ms";
    }
}

// Stands in for the window: onDone posts, the owning thread waits for the post.
class Window {
public:
    std::function<void()> onDone() {
        return [this] {
            std::lock_guard lock(mutex_);
            ++posted_;
            cv_.notify_all();
        };
    }
    bool waitPosted(int n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, 5s, [&] { return posted_ >= n; });
    }
    int posted() {
        std::lock_guard lock(mutex_);
        return posted_;
    }
    std::function<void(bool)> fillNewsGrid() {
        return [this](bool keepTop) {
            ++shown;
            lastKeepTop = keepTop;
        };
    }
    int shown = 0;
    bool lastKeepTop = false;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int posted_ = 0;
};

class RefreshWorkerTest : public ::testing::Test {
protected:
    RefreshWorkerTest() {
        state_.feedUrl = "http://feed.test/ffcal_week_this.xml";
        state_.newsList.append(NewsEvent{"Cached", "USD", utcAt(2016, 1, 4, 13, 30), impactHigh});
    }
    // Runs one fetch to its end: tick, release, wait for the post, collect.
    void completeOneFetch(RefreshWorker& worker, int n) {
        ASSERT_TRUE(worker.timerTick());
        ASSERT_TRUE(transport_.waitEntered(n));
        transport_.release();
        ASSERT_TRUE(window_.waitPosted(n));
        ASSERT_TRUE(worker.collectFetch(window_.fillNewsGrid()));
    }

    AppState state_;
    GatedTransport transport_;
    FixedClock clock_{utcAt(2016, 1, 10, 9, 0)};
    LocaleFormats formats_ = test::englishFormats();
    Window window_;
};

TEST_F(RefreshWorkerTest, AcceptedFetchMergesOnTheOwningThread) {
    RefreshWorker worker(state_, fetchThrough(transport_), formats_, clock_, window_.onDone());
    EXPECT_FALSE(worker.collectFetch(window_.fillNewsGrid())); // nothing to collect yet
    EXPECT_EQ(window_.shown, 0);

    transport_.answer(body(test::fixture("six_events.xml")));
    ASSERT_TRUE(worker.timerTick()); // LastUpdate 0: due at the first tick
    ASSERT_TRUE(transport_.waitEntered(1));
    EXPECT_TRUE(worker.busy());
    EXPECT_FALSE(worker.timerTick()); // one fetch at a time
    clock_.advanceSeconds(1);
    EXPECT_FALSE(worker.timerTick());

    transport_.release();
    ASSERT_TRUE(window_.waitPosted(1));
    EXPECT_EQ(state_.newsList.size(), 1u); // nothing merged off the owning thread
    EXPECT_FALSE(worker.timerTick());      // the result still waits for collectFetch
    ASSERT_TRUE(worker.collectFetch(window_.fillNewsGrid()));
    EXPECT_EQ(window_.shown, 1);
    EXPECT_TRUE(window_.lastKeepTop);
    EXPECT_EQ(state_.newsList.size(), 7u);
    EXPECT_EQ(state_.lastUpdate, clock_.now());
    EXPECT_EQ(worker.lastError(), "");
    EXPECT_EQ(worker.nextTry(), std::nullopt);
    EXPECT_FALSE(worker.busy());
    EXPECT_EQ(transport_.calls(), 1);

    clock_.advanceSeconds(900);
    EXPECT_FALSE(worker.timerTick());
    clock_.advanceSeconds(1);
    EXPECT_TRUE(worker.timerTick());
    ASSERT_TRUE(transport_.waitEntered(2));
    transport_.release();
}

TEST_F(RefreshWorkerTest, RejectedOrFailedFetchChangesNothingButTheGrid) {
    RefreshWorker worker(state_, fetchThrough(transport_), formats_, clock_, window_.onDone());
    const auto before = test::snapshot(state_.newsList);

    transport_.answer(body(test::fixture("five_events.xml")));
    completeOneFetch(worker, 1);
    EXPECT_EQ(window_.shown, 1); // the grid is refilled after a rejected fetch too
    EXPECT_EQ(test::snapshot(state_.newsList), before);
    EXPECT_EQ(state_.lastUpdate, kTimeZero);
    EXPECT_NE(worker.lastError(), "");
    EXPECT_EQ(worker.nextTry(), clock_.now() + 30s); // the first retry

    clock_.advanceSeconds(30);
    transport_.answer(FetchResult{false, 0, {}, "Couldn't connect to server", {}});
    completeOneFetch(worker, 2);
    EXPECT_EQ(window_.shown, 2);
    EXPECT_EQ(worker.lastError(), "Couldn't connect to server");
    EXPECT_EQ(worker.nextTry(), clock_.now() + 60s); // doubled
    EXPECT_EQ(test::snapshot(state_.newsList), before);
    EXPECT_EQ(state_.lastUpdate, kTimeZero);

    clock_.advanceSeconds(60);
    transport_.answer(body("<weeklyevents><event>"));
    completeOneFetch(worker, 3);
    EXPECT_EQ(test::snapshot(state_.newsList), before);
    EXPECT_EQ(state_.lastUpdate, kTimeZero);
    EXPECT_NE(worker.lastError().find("well-formed"), std::string::npos);
}

TEST_F(RefreshWorkerTest, RetryAfterHoldsTheNextFetchBack) {
    RefreshWorker worker(state_, fetchThrough(transport_), formats_, clock_, window_.onDone());
    transport_.answer(FetchResult{false, 429, {}, "the server answered HTTP 429", 120});
    completeOneFetch(worker, 1);
    ASSERT_TRUE(worker.holdUntil().has_value());
    EXPECT_EQ(worker.nextTry(), worker.holdUntil());

    clock_.advanceSeconds(1);
    EXPECT_FALSE(worker.timerTick());
    clock_.advanceSeconds(118);
    EXPECT_FALSE(worker.timerTick());
    clock_.advanceSeconds(2);
    transport_.answer(body(test::fixture("six_events.xml")));
    completeOneFetch(worker, 2);
    EXPECT_EQ(state_.lastUpdate, clock_.now());

    // A hold of a week is cut to a day.
    clock_.advanceSeconds(901);
    transport_.answer(FetchResult{false, 503, {}, "the server answered HTTP 503", 7 * 86400});
    completeOneFetch(worker, 3);
    clock_.advanceSeconds(kMaxRetryHoldSeconds - 1);
    EXPECT_FALSE(worker.timerTick());
    clock_.advanceSeconds(2);
    EXPECT_TRUE(worker.timerTick());
    ASSERT_TRUE(transport_.waitEntered(4));
    transport_.release();
}

TEST_F(RefreshWorkerTest, AnAddressChosenInTheWindowIsFetchedAtOnceAndTheOldResultDropped) {
    RefreshWorker worker(state_, fetchThrough(transport_), formats_, clock_, window_.onDone());
    // A good fetch: the next one is not due for the interval.
    transport_.answer(body(test::fixture("six_events.xml")));
    completeOneFetch(worker, 1);
    const LocalTime fetchedAt = state_.lastUpdate;
    clock_.advanceSeconds(5);
    EXPECT_FALSE(worker.timerTick());

    // A new address is fetched at the next tick all the same. A fetch of an older address still
    // in flight when the address changes again counts for nothing: neither merged nor a failure.
    state_.feedUrl = "http://feed.test/new.xml";
    worker.addressChanged();
    ASSERT_TRUE(worker.timerTick());
    ASSERT_TRUE(transport_.waitEntered(2));
    EXPECT_EQ(transport_.lastUrl(), "http://feed.test/new.xml");
    state_.feedUrl = "http://feed.test/newer.xml";
    worker.addressChanged();
    EXPECT_FALSE(worker.timerTick()); // one fetch at a time
    transport_.release();
    ASSERT_TRUE(window_.waitPosted(2));
    const auto before = test::snapshot(state_.newsList);
    ASSERT_TRUE(worker.collectFetch(window_.fillNewsGrid()));
    EXPECT_EQ(test::snapshot(state_.newsList), before);
    EXPECT_EQ(state_.lastUpdate, fetchedAt);
    EXPECT_EQ(worker.lastError(), "");

    // The newest address still is fetched at once; it fails and asks for an hour's rest.
    transport_.answer(FetchResult{false, 503, {}, "the server answered HTTP 503", 3600});
    completeOneFetch(worker, 3);
    EXPECT_EQ(transport_.lastUrl(), "http://feed.test/newer.xml");
    clock_.advanceSeconds(1);
    EXPECT_FALSE(worker.timerTick());
    EXPECT_NE(worker.nextTry(), std::nullopt);

    // Another address owes nothing to that failure or its rest.
    state_.feedUrl = "http://feed.test/third.xml";
    worker.addressChanged();
    EXPECT_EQ(worker.lastError(), "");
    EXPECT_EQ(worker.nextTry(), std::nullopt);
    transport_.answer(body(test::fixture("six_events.xml")));
    completeOneFetch(worker, 4);
    EXPECT_EQ(transport_.lastUrl(), "http://feed.test/third.xml");
    EXPECT_EQ(state_.lastUpdate, clock_.now());
}

TEST(RefreshSchedule, RetryDelayDoublesUpToTheInterval) {
    const std::int64_t interval = 900;
    const std::int64_t expected[] = {0, 30, 60, 120, 240, 480, 900, 900};
    for (int failures = 0; failures < 8; ++failures)
        EXPECT_EQ(retryDelaySeconds(failures, interval), expected[failures]) << failures;
    EXPECT_EQ(retryDelaySeconds(1000, interval), 900);
    EXPECT_EQ(retryDelaySeconds(3, 300), 120);
    EXPECT_EQ(retryDelaySeconds(4, 300), 240);
    EXPECT_EQ(retryDelaySeconds(5, 300), 300);
}

// The window's part with a real transport against the local server: a tick every simulated
// second, each started fetch collected before the next second. Requests are counted by the server.
class FeedHost : public ::testing::Test {
protected:
    FeedHost() {
        server_.route("/six", {200, {}, test::fixture("six_events.xml"), true, 0, 0});
        server_.route("/five", {200, {}, test::fixture("five_events.xml"), true, 0, 0});
        server_.route("/broken", {200, {}, "<weeklyevents><event>", true, 0, 0});
        state_.feedUrl = server_.url("/six");
    }
    // Ticks through `seconds` simulated seconds; returns the seconds (from the start) at which
    // a fetch started.
    std::vector<int> tickFor(RefreshWorker& worker, int seconds) {
        std::vector<int> started;
        for (int s = 0; s < seconds; ++s) {
            if (worker.timerTick()) {
                started.push_back(s);
                if (!window_.waitPosted(++posted_))
                    return started;
                worker.collectFetch(window_.fillNewsGrid());
            }
            clock_.advanceSeconds(1);
        }
        return started;
    }

    test::TestHttpServer server_;
    CurlTransport transport_;
    AppState state_;
    FixedClock clock_{utcAt(2016, 1, 10, 9, 0)};
    LocaleFormats formats_ = test::englishFormats();
    Window window_;
    int posted_ = 0;
};

TEST_F(FeedHost, AFailingFeedIsAskedAgainAfterDoublingWaits) {
    using ::testing::ElementsAre;
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/ffcal_week_this.xml";
    for (const std::string& url :
         {server_.url("/missing"), server_.url("/broken"), server_.url("/five"), refused}) {
        SCOPED_TRACE(url);
        state_.feedUrl = url;
        RefreshWorker worker(state_, fetchThrough(transport_), formats_, clock_, window_.onDone());
        const std::size_t before = server_.requestCount();
        // 30 s, 60, 120, 240, 480, then the interval (900 s) over and over.
        EXPECT_THAT(tickFor(worker, 3600), ElementsAre(0, 30, 90, 210, 450, 930, 1830, 2730));
        if (url != refused) {
            EXPECT_EQ(server_.requestCount() - before, 8u);
        }
        EXPECT_EQ(state_.lastUpdate, kTimeZero);
        EXPECT_FALSE(worker.lastError().empty());
    }
}

TEST_F(FeedHost, SuccessOrANewAddressEndsTheWaitAndALaterRetryAfterWins) {
    using ::testing::ElementsAre;
    state_.feedUrl = server_.url("/missing");
    RefreshWorker worker(state_, fetchThrough(transport_), formats_, clock_, window_.onDone());
    EXPECT_THAT(tickFor(worker, 100), ElementsAre(0, 30, 90));

    // The feed comes back at the next try; afterwards the plain schedule holds.
    server_.route("/missing", {200, {}, test::fixture("six_events.xml"), true, 0, 0});
    EXPECT_THAT(tickFor(worker, 200), ElementsAre(110));
    EXPECT_NE(state_.lastUpdate, kTimeZero);

    // Failing again starts from 30 s, not from where the last run of failures stopped.
    server_.route("/missing", {404, {}, "gone", true, 0, 0});
    EXPECT_THAT(tickFor(worker, 1000), ElementsAre(811, 841, 901));

    // A new address is asked at once.
    state_.feedUrl = server_.url("/six");
    EXPECT_THAT(tickFor(worker, 10), ElementsAre(0));
    EXPECT_EQ(worker.lastError(), "");

    // A Retry-After later than the wait wins (an empty cache makes every tick due).
    server_.route("/busy", {503, {{"Retry-After", "600"}}, "busy", true, 0, 0});
    state_.feedUrl = server_.url("/busy");
    state_.lastUpdate = kTimeZero;
    EXPECT_THAT(tickFor(worker, 1300), ElementsAre(0, 600, 1200));
    // The last 600 s hold runs out at 500; then a Retry-After of 5 s does not shorten the waits
    // of the fourth and fifth failures (240 s, 480 s).
    server_.route("/busy", {503, {{"Retry-After", "5"}}, "busy", true, 0, 0});
    EXPECT_THAT(tickFor(worker, 1300), ElementsAre(500, 740, 1220));

    // A clock set back before the last failure ends the wait, so a wrong clock cannot stall it.
    clock_.advanceSeconds(-2000);
    EXPECT_THAT(tickFor(worker, 1), ElementsAre(0));
}

TEST_F(RefreshWorkerTest, DisposalDuringAFetchNeverRunsTheBody) {
    const auto before = test::snapshot(state_.newsList);
    transport_.answer(body(test::fixture("six_events.xml")));
    {
        RefreshWorker worker(state_, fetchThrough(transport_), formats_, clock_, window_.onDone());
        ASSERT_TRUE(worker.timerTick());
        ASSERT_TRUE(transport_.waitEntered(1));
    }
    EXPECT_TRUE(transport_.sawCancel());
    EXPECT_EQ(window_.posted(), 0);
    EXPECT_EQ(window_.shown, 0);
    EXPECT_EQ(test::snapshot(state_.newsList), before);
    EXPECT_EQ(state_.lastUpdate, kTimeZero);

    // A transport that ignores the cancel: disposal waits for it, then drops its good result.
    GatedTransport stubborn(false);
    stubborn.answer(body(test::fixture("six_events.xml")));
    auto worker = std::make_unique<RefreshWorker>(state_, fetchThrough(stubborn), formats_, clock_,
                                                  window_.onDone());
    ASSERT_TRUE(worker->timerTick());
    ASSERT_TRUE(stubborn.waitEntered(1));
    std::thread disposer([&] { worker.reset(); });
    EXPECT_TRUE(stubborn.waitCancelSeen());
    stubborn.release();
    disposer.join();
    EXPECT_EQ(window_.posted(), 0);
    EXPECT_EQ(test::snapshot(state_.newsList), before);
    EXPECT_EQ(state_.lastUpdate, kTimeZero);

    // Disposal of an idle worker.
    { RefreshWorker idle(state_, fetchThrough(transport_), formats_, clock_, window_.onDone()); }
    EXPECT_EQ(transport_.calls(), 1);
}

} // namespace
} // namespace pellory
