// A feed server that answers slowly must not stop the window: ticks and painting go on during
// the fetch, and the grid fills when the answer comes.

#include "http_test_server.h"
#include "window_support.h"

#include "feed/transport.h"
#include "ui/news_grid.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace pellory::test {
namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(LifecycleSlowFeed, WindowKeepsTickingAndPaintingWhileTheFeedIsSlow) {
    constexpr int kHoldMs = 3500;
    TestHttpServer server;
    CannedResponse slow;
    slow.body = feedXml(feedDay("03-09-2016", 7));
    slow.delayMs = kHoldMs;
    server.route("/ffcal_week_this.xml", slow);
    CurlTransport curl;
    WindowHarness h(at(2016, 3, 9, 12, 0));
    h.writeIni("[Config]\r\nGMTOffset=0\r\nFeedURL=" + server.url("/ffcal_week_this.xml") + "\r\n");
    h.realTransport = &curl;
    auto& w = h.start();
    ASSERT_EQ(w.gnews->cell(3, 0), "Downloading news...");

    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> ticks;
    QObject::connect(w.timer, &QTimer::timeout, [&] { ticks.push_back(clock.elapsed()); });
    PaintCounter counter;
    w.ltoday->installEventFilter(&counter);
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] { w.ltoday->update(); });
    repaint.start(100);

    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }, 3000));
    const qint64 requestAt = clock.elapsed();
    const int paintsBefore = counter.paints;
    spin(kHoldMs - 1000);
    // Still waiting for the answer, and the loop went on all the while.
    EXPECT_EQ(w.gnews->cell(3, 0), "Downloading news...");
    const auto during =
        std::count_if(ticks.begin(), ticks.end(), [&](qint64 t) { return t > requestAt; });
    EXPECT_GE(during, 2);
    qint64 longestGap = 0;
    for (std::size_t i = 1; i < ticks.size(); ++i)
        longestGap = std::max(longestGap, ticks[i] - ticks[i - 1]);
    EXPECT_LT(longestGap, 1500);
    EXPECT_GE(counter.paints - paintsBefore, 10);

    ASSERT_TRUE(waitFor([&] { return w.gnews->rowCount() == 7; }, 5000));
    EXPECT_EQ(w.gnews->cell(3, 0), "Event 0");
    EXPECT_EQ(h.state.LastUpdate, at(2016, 3, 9, 12, 0));
    EXPECT_EQ(server.requestCount(), 1u);
    w.ltoday->removeEventFilter(&counter);
}

} // namespace
} // namespace pellory::test
