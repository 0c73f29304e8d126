// A feed server that answers slowly must not stop the window: ticks and painting go on during
// the fetch, and the grid fills when the answer comes.

#include "http_test_server.h"
#include "window_support.h"

#include "feed/refresh_worker.h"
#include "feed/transport.h"
#include "ui/day_view.h"
#include "ui/widgets/news_grid.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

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
    TestHttpServer server;
    CannedResponse slow;
    slow.body = feedXml(feedDay("03-09-2016", 7));
    slow.held = true; // the answer waits until the test has seen the window go on
    server.route("/ffcal_week_this.xml", slow);
    CurlTransport curl;
    WindowHarness h(at(2016, 3, 9, 12, 0));
    h.writeIni("[Config]\r\nGMTOffset=0\r\nFeedURL=" + server.url("/ffcal_week_this.xml") + "\r\n");
    h.realTransport = &curl;
    auto& w = h.start();
    ASSERT_EQ(controls(w).newsGrid->cell(3, 0), "Downloading news...");

    int ticks = 0;
    QObject::connect(controls(w).tickTimer, &QTimer::timeout, [&] { ++ticks; });
    PaintCounter counter;
    controls(w).todayLabel->installEventFilter(&counter);
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] { controls(w).todayLabel->update(); });
    repaint.start(100);

    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }, 10000));
    const int ticksBefore = ticks;
    const int paintsBefore = counter.paints;
    // While the server holds the answer, the window's loop goes on: ticks and paints arrive.
    ASSERT_TRUE(waitFor(
        [&] { return ticks >= ticksBefore + 3 && counter.paints >= paintsBefore + 10; }, 30000));
    EXPECT_TRUE(w.worker()->busy());
    EXPECT_EQ(controls(w).newsGrid->cell(3, 0), "Downloading news...");

    server.release();
    ASSERT_TRUE(waitFor([&] { return controls(w).newsGrid->rowCount() == 7; }, 10000));
    EXPECT_EQ(controls(w).newsGrid->cell(3, 0), "Event 0");
    EXPECT_EQ(controls(w).newsGrid->cell(1, 0), "1:00 pm"); // the feed's time, read as served
    EXPECT_EQ(controls(w).newsGrid->cell(1, 6), "7:00 pm");
    EXPECT_EQ(h.state.lastUpdate, at(2016, 3, 9, 12, 0));
    EXPECT_EQ(server.requestCount(), 1u);
    controls(w).todayLabel->removeEventFilter(&counter);
}

} // namespace
} // namespace pellory::test
