// Work held back until the window's first paint: the refresh start of the first activation and
// the entry point's other deferred steps.

#include "window_support.h"

#include "ui/after_first_paint.h"
#include "ui/day_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pellory::test {
namespace {

// Records the window's paints in the same log as the steps.
class PaintLog : public QObject {
public:
    PaintLog(QWidget& window, std::vector<std::string>& log) : window_(window), log_(log) {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Paint)
            log_.push_back("paint");
        return false;
    }

private:
    QWidget& window_;
    std::vector<std::string>& log_;
};

// Runs the event loop until `done` holds; false when it never does.
bool processUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

TEST(AfterFirstPaint, StepsWaitForThePaintThenRunInOrderInALaterTurn) {
    QWidget window;
    window.resize(200, 100);
    std::vector<std::string> log;
    auto* gate = new ui::AfterFirstPaint(window);
    PaintLog paints(window, log);
    gate->then([&] { log.push_back("first"); });
    gate->then([&] {
        log.push_back("second");
        // Added while the steps run: it runs in the same turn, after the others.
        gate->then([&] { log.push_back("added"); });
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.empty()); // not shown, so never painted

    window.show();
    ASSERT_TRUE(processUntil([&] { return log.size() >= 4; }));
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "paint");
    const std::vector<std::string> steps(log.end() - 3, log.end());
    EXPECT_EQ(steps, (std::vector<std::string>{"first", "second", "added"}));

    // Once painted, a new step still waits for the event loop, and runs once.
    log.clear();
    gate->then([&] { log.push_back("late"); });
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(processUntil([&] { return !log.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(log, std::vector<std::string>{"late"});
}

TEST(AfterFirstPaint, AWindowNeverPaintedGetsItsStepsAllTheSame) {
    QWidget window; // never shown
    bool ran = false;
    auto* gate = new ui::AfterFirstPaint(window);
    gate->then([&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(processUntil([&] { return ran; }));
}

// A window whose refresh start is handed to `held` instead of running; started.
// Found without controls(), which wants every control made.
QTimer& timerOf(const QWidget& w) {
    return *w.findChild<QTimer*>(QStringLiteral("tickTimer"));
}
QSystemTrayIcon* trayIconOf(const QWidget& w) {
    return w.findChild<QSystemTrayIcon*>(QStringLiteral("trayIcon"));
}

ui::MainWindow& startHoldingRefresh(WindowHarness& h, std::vector<std::function<void()>>& held) {
    auto& w = h.create();
    w.deferRefreshStart = [&held](std::function<void()> step) { held.push_back(std::move(step)); };
    return h.start();
}

TEST(AfterFirstPaint, TheRefreshStartOfTheFirstActivationCanBeHeldBack) {
    WindowHarness h(at(2016, 3, 9, 12, 0));
    std::vector<std::function<void()>> held;
    auto& w = startHoldingRefresh(h, held);
    // The day is shown at once; the worker, the timer and the notification-area icon wait.
    EXPECT_TRUE(w.activated());
    EXPECT_EQ(w.worker(), nullptr);
    EXPECT_FALSE(timerOf(w).isActive());
    EXPECT_EQ(trayIconOf(w), nullptr);
    ASSERT_EQ(held.size(), 1u);
    held[0]();
    EXPECT_NE(w.worker(), nullptr);
    EXPECT_TRUE(timerOf(w).isActive());
    ASSERT_NE(trayIconOf(w), nullptr);
    EXPECT_FALSE(trayIconOf(w)->isVisible());
}

TEST(AfterFirstPaint, ARefreshStartHeldPastTheCloseStartsNothing) {
    WindowHarness h(at(2016, 3, 9, 12, 0));
    std::vector<std::function<void()>> held;
    auto& w = startHoldingRefresh(h, held);
    ASSERT_TRUE(w.closeAndSave());
    ASSERT_EQ(held.size(), 1u);
    held[0]();
    EXPECT_EQ(w.worker(), nullptr);
    EXPECT_FALSE(timerOf(w).isActive());
    EXPECT_EQ(trayIconOf(w), nullptr);
}

} // namespace
} // namespace pellory::test
