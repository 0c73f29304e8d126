// The "Alerts" submenu, alerts handed to the desktop's notification service (or its fallback),
// and the tooltips of the grid's rows and of its status row.

#include "notification_support.h"
#include "window_support.h"

#include "desktop/notifier.h"
#include "feed/refresh_worker.h"
#include "http_test_server.h"
#include "ui/day_view.h"
#include "ui/widgets/news_grid.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QHelpEvent>
#include <QMenu>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

const LocalTime kNow = at(2026, 3, 4, 8, 35);

// Qt::convertFromPlainText escapes markup and turns each newline into a break, so the expected
// text matches a tooltip even for the long title below, whose "<revised>" would otherwise read as
// a tag.
QString plain(const std::string& text) {
    return Qt::convertFromPlainText(QString::fromStdString(text), Qt::WhiteSpaceNormal);
}

// Checks the order and mnemonics of the popup menu, that the submenu's checks follow the settings
// file, and that picking a choice updates the harness state and is written back on close.
TEST(AlertsMenu, SitsAfterOptionsAndItsChoicesReachTheStateAndTheFile) {
    WindowHarness h(kNow);
    h.writeIni("[Config]\r\nAlertImpacts=1\r\nAlertMinutes=30\r\n");
    auto& w = h.start();

    const QList<QAction*> items = controls(w).popupMenu->actions();
    // Five entries in order: Options, the Alerts submenu, Feed address, About and Exit.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0], controls(w).optionsAction);
    EXPECT_EQ(items[1], controls(w).alertsMenu->menuAction());
    EXPECT_EQ(items[2], controls(w).feedAddressAction);
    EXPECT_EQ(items[3], controls(w).aboutAction);
    EXPECT_EQ(items[4], controls(w).exitAction);
    EXPECT_EQ(items[1]->text(), "A&lerts"); // L: no clash with P, A and X
    EXPECT_EQ(items[2]->text(), QStringLiteral("&Feed address\u2026")); // F: none of theirs
    EXPECT_EQ(items[0]->text(), "O&ptions");
    EXPECT_EQ(items[3]->text(), "&About");
    EXPECT_EQ(items[4]->text(), "E&xit");
    QStringList texts;
    for (QAction* a : controls(w).alertsMenu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Separators are recorded as "-" so that the whole submenu compares as one list: three impact
    // choices, then four lead times.
    EXPECT_EQ(texts, QStringList({"&Off", "&High impact", "High and &medium impact", "-",
                                  "&1 minute before", "&5 minutes before", "15 minutes &before",
                                  "&30 minutes before"}));

    // The marks show what the settings file said.
    emit controls(w).alertsMenu->aboutToShow();
    // AlertImpacts=1 checks the high-impact choice, and AlertMinutes=30 checks alertMinutes[3],
    // the fourth lead time.
    EXPECT_TRUE(controls(w).alertsHigh->isChecked());
    EXPECT_FALSE(controls(w).alertsOff->isChecked() || controls(w).alertsHighMedium->isChecked());
    EXPECT_TRUE(controls(w).alertMinutes[3]->isChecked());

    // High and medium is stored as impact 2, and alertMinutes[2] is the 15-minute choice.
    controls(w).alertsHighMedium->trigger();
    controls(w).alertMinutes[2]->trigger();
    EXPECT_EQ(h.state.alertImpacts, 2);
    EXPECT_EQ(h.state.alertMinutes, 15);
    // The impact choices exclude one another: checking one clears the one checked before.
    EXPECT_TRUE(controls(w).alertsHighMedium->isChecked() && !controls(w).alertsHigh->isChecked());
    ASSERT_TRUE(w.closeAndSave());
    const std::string ini = h.readIni();
    // Both keys are written next to each other, in this order, with CRLF line ends.
    EXPECT_NE(ini.find("AlertImpacts=2\r\nAlertMinutes=15\r\n"), std::string::npos) << ini;
}

// With no alert keys in the file, Off and the 5-minute lead (alertMinutes[1]) are checked, and
// closing writes no key containing "Alert".
TEST(AlertsMenu, UntouchedAlertsLeaveTheFileWithoutTheirKeys) {
    WindowHarness h(kNow);
    auto& w = h.start();
    emit controls(w).alertsMenu->aboutToShow();
    EXPECT_TRUE(controls(w).alertsOff->isChecked());
    EXPECT_TRUE(controls(w).alertMinutes[1]->isChecked());
    ASSERT_TRUE(w.closeAndSave());
    EXPECT_EQ(h.readIni().find("Alert"), std::string::npos) << h.readIni();
}

// Alerts turned on from the menu once the window is up want the bus at once; "Off" does not.
TEST(AlertsMenu, TurningAlertsOnAfterTheFirstPaintConnectsTheBus) {
    // An empty address means no private bus could be started, and the message names the daemon the
    // test needs.
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon (scripts/install-deps) is needed";
    WindowHarness h(kNow);
    auto& w = h.create();
    // Set before start, so that every connection the window makes for alerts goes to the test's
    // bus.
    w.alertBusAddress = bus.address();
    h.start();
    ASSERT_TRUE(waitFor([&] { return w.painted(); }));
    spin(50); // the steps after the first paint; alerts are off
    // Choosing Off while alerts are already off creates no notifier; choosing High after the paint
    // creates one at once.
    controls(w).alertsOff->trigger();
    EXPECT_EQ(w.notifier(), nullptr);
    controls(w).alertsHigh->trigger();
    ASSERT_NE(w.notifier(), nullptr);
    EXPECT_TRUE(waitFor([&] { return w.notifier()->connectionMade(); }));
}

// A window whose alerts go to a bus of the test's own.
class AlertDelivery : public ::testing::Test {
protected:
    // Alerts are set to high and medium impact with a 5-minute lead; the window is only created,
    // so each test decides when it is shown.
    void SetUp() override {
        ASSERT_FALSE(bus_.address().isEmpty()) << "dbus-daemon (scripts/install-deps) is needed";
        h.writeIni("[Config]\r\nAlertImpacts=2\r\nAlertMinutes=5\r\n");
        auto& w = h.create();
        w.alertBusAddress = bus_.address();
        // Medium at 10:15, high at 10:20 and low at 10:25; the low one is outside impact level 2
        // and must never be announced.
        h.addEvent(at(2026, 3, 4, 10, 15), "EUR", "CPI m/m", impactMedium);
        h.addEvent(at(2026, 3, 4, 10, 20), "EUR", "GDP q/q", impactHigh);
        h.addEvent(at(2026, 3, 4, 10, 25), "EUR", "Low one", impactLow);
    }

    // A connection of the service's side, on the same private bus.
    QDBusConnection serviceSide() {
        // The connection is named so that it can be closed by that name at the test's end.
        return QDBusConnection::connectToBus(bus_.address(), QStringLiteral("fake-service"));
    }

    PrivateBus bus_;
    WindowHarness h{kNow};
};

TEST_F(AlertDelivery, TheBusIsConnectedOnlyAfterTheFirstPaint) {
    auto& w = h.window();
    EXPECT_EQ(w.notifier(), nullptr);
    QCoreApplication::processEvents();
    // Processing events without showing the window must not create the notifier.
    EXPECT_EQ(w.notifier(), nullptr) << "connected before the window was shown";
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.painted(); }));
    ASSERT_TRUE(waitFor([&] { return w.notifier() && w.notifier()->connectionMade(); }));
}

TEST_F(AlertDelivery, ReachesTheServiceOnceAtItsMoment) {
    FakeNotificationService service;
    QDBusConnection side = serviceSide();
    ASSERT_TRUE(service.registerOn(side));

    auto& w = h.start();
    ASSERT_TRUE(waitFor([&] { return w.painted(); }));
    // At 10:09:59 the 10:15 event is 5 min 1 s away, outside the 5-minute lead, so nothing is
    // sent; at 10:10 it is exactly 5 minutes away and one alert goes out.
    h.clock.set(utcAt(2026, 3, 4, 10, 9, 59));
    w.checkAlerts();
    h.clock.set(utcAt(2026, 3, 4, 10, 10));
    w.checkAlerts();
    // Calls reach the fake service over the bus asynchronously, so the test waits for them.
    ASSERT_TRUE(waitFor([&] { return service.calls.size() == 1; }));
    EXPECT_EQ(service.calls[0].appName, "Pellory");
    EXPECT_EQ(service.calls[0].appIcon, "pellory");
    EXPECT_TRUE(service.calls[0].hasImage);
    EXPECT_EQ(service.calls[0].summary, "10:15 AM EUR CPI m/m");
    EXPECT_EQ(service.calls[0].body, QString::fromUtf8("in 5 minutes \u00b7 Medium impact"));

    // A refill of the grid and further ticks bring nothing new; the next event comes in order.
    w.dayView().fillNewsGrid(true);
    // Neither rebuilding the rows nor reshowing the day may announce the 10:15 event a second
    // time.
    w.dayView().showDay();
    // At 10:14 the 10:20 event is 6 minutes away, outside the lead; at 10:20 it is due and its
    // body reads "now".
    h.clock.set(utcAt(2026, 3, 4, 10, 14));
    w.checkAlerts();
    h.clock.set(utcAt(2026, 3, 4, 10, 20));
    w.checkAlerts();
    ASSERT_TRUE(waitFor([&] { return service.calls.size() >= 2; }));
    // This gives any stray third call time to arrive; at 10:20 the low 10:25 event is within the
    // lead but is filtered out by its impact.
    spin(50);
    ASSERT_EQ(service.calls.size(), 2u);
    EXPECT_EQ(service.calls[1].summary, "10:20 AM EUR GDP q/q");
    EXPECT_EQ(service.calls[1].body, QString::fromUtf8("now \u00b7 High impact"));
    // Delivery over the bus opens no message box.
    EXPECT_TRUE(h.prompter.boxes.empty());
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-service"));
}

// No service is registered on the private bus, so the notifier takes its fallback, reported
// through alertFallbackTaken with the summary as title.
TEST_F(AlertDelivery, WithoutTheServiceTheFallbackIsTakenWithoutABox) {
    auto& w = h.start();
    ASSERT_TRUE(waitFor([&] { return w.painted(); }));
    QStringList fallback;
    QObject::connect(&w, &ui::MainWindow::alertFallbackTaken,
                     [&](const QString& title, const QString&) { fallback << title; });
    h.clock.set(utcAt(2026, 3, 4, 10, 10));
    w.checkAlerts();
    ASSERT_TRUE(waitFor([&] { return fallback.size() == 1; }));
    EXPECT_EQ(fallback[0], "10:15 AM EUR CPI m/m");
    EXPECT_TRUE(h.prompter.boxes.empty());

    // No bus at all: the same.
    desktop::DesktopNotifier nowhere(QImage(), QStringLiteral("unix:path=/nonexistent/bus"));
    bool fellBack = false;
    nowhere.notify("t", "b", [&] { fellBack = true; });
    ASSERT_TRUE(waitFor([&] { return fellBack; }));
}

TEST(GridToolTips, EventRowsShowTitleImpactAndTimeToGo) {
    WindowHarness h(kNow);
    h.create();
    const std::string longTitle =
        "German Final Manufacturing Purchasing Managers Index <revised> for the whole month";
    h.addEvent(at(2026, 3, 4, 8, 15), "EUR", "Early", impactLow);
    // Set 40 seconds after kNow, so the time to go is shown in seconds; 8:15 gives "20 min ago"
    // and 10:00 gives "in 1 h 25 min".
    h.addEvent(at(2026, 3, 4, 8, 35, 40), "USD", "Soon", impactHigh);
    h.addEvent(at(2026, 3, 4, 10, 0), "EUR", longTitle, impactMedium);
    auto& w = h.start();
    ASSERT_EQ(controls(w).newsGrid->rowCount(), 3);

    EXPECT_EQ(w.dayView().rowToolTip(0), plain("Early\nLow impact\n20 min ago"));
    EXPECT_EQ(w.dayView().rowToolTip(1), plain("Soon\nHigh impact\nin 40 s"));
    EXPECT_EQ(w.dayView().rowToolTip(2), plain(longTitle + "\nMedium impact\nin 1 h 25 min"));
    // An index past the three event rows yields an empty tooltip.
    EXPECT_EQ(w.dayView().rowToolTip(3), "");

    // The pointer resting on the third row shows its tooltip.
    controls(w).newsGrid->setTopRow(0);
    QWidget* vp = controls(w).newsGrid->viewport();
    // With row 0 at the top and rows taken as 22 pixels high, y = 2 * 22 + 5 = 49 lies inside the
    // third row.
    const QPoint pos(150, 2 * 22 + 5);
    QHelpEvent help(QEvent::ToolTip, pos, vp->mapToGlobal(pos));
    QCoreApplication::sendEvent(vp, &help);
    // The tooltip appears through the event loop, so the test waits for it for up to two seconds.
    ASSERT_TRUE(waitFor([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_EQ(QToolTip::text(), plain(longTitle + "\nMedium impact\nin 1 h 25 min"));
    QToolTip::hideText();
}

TEST(GridToolTips, StatusRowSaysWhatIsWrongWithTheFeed) {
    TestHttpServer server;
    CurlTransport curl;
    // A port nothing listens on, so the fetch is refused.
    const std::string closed = "127.0.0.1:" + std::to_string(closedPort());
    const std::string refused = "http://" + closed + "/week.xml";
    struct Case {
        const char* name;
        std::string url;
        // With 5 events the feed falls short of the 6 it needs, which the last case checks.
        int events; // served by the fake transport when the url is empty
        bool fetch; // whether a fetch is made before the tooltip is read
        std::string last;
    };
    const Case cases[] = {
        {"never fetched", "", 0, false, ""},
        {"refused", refused, 0, true,
         "\nCould not connect to " + closed + " (connection refused); next try in 30 s"},
        {"404", server.url("/missing.xml"), 0, true,
         "\nThe server answered HTTP 404; next try in 30 s"},
        {"five events", "", 5, true,
         "\nThe feed held 5 usable events; at least 6 are needed; next try in 30 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness h(kNow);
        if (!c.url.empty()) {
            h.realTransport = &curl;
            h.writeIni("[Config]\r\nFeedURL=" + c.url + "\r\n");
        }
        h.transport.setBody(feedXml(feedDay("03-04-2026", c.events)));
        h.transport.hold(); // only the fetch made here counts
        auto& w = h.start();
        if (c.fetch) {
            h.transport.release();
            // If the fetch is not already running, a tick starts one; timerTick returns false when
            // none could be started.
            if (!w.worker()->busy()) {
                ASSERT_TRUE(w.worker()->timerTick());
            }
            ASSERT_TRUE(waitFor([&] { return !w.worker()->busy(); }, 20000));
        }
        // No case ever accepts a fetch, so there are no event rows and row 0 is the status row.
        ASSERT_TRUE(w.dayView().rowColors().empty());
        // Without a FeedURL key, the status names the default feed address.
        const std::string address = c.url.empty() ? std::string(kDefaultFeedUrl) : c.url;
        const QString expected =
            plain("Feed: " + address + "\nLast accepted fetch: never" + c.last);
        EXPECT_EQ(w.dayView().rowToolTip(0).toStdString(), expected.toStdString());
        // The same text shows when the pointer rests on the status row. Between the fetch and
        // here no event ran, so no tick can have started another fetch.
        QWidget* vp = controls(w).newsGrid->viewport();
        QHelpEvent help(QEvent::ToolTip, QPoint(100, 5), vp->mapToGlobal(QPoint(100, 5)));
        QCoreApplication::sendEvent(vp, &help);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text().toStdString(), expected.toStdString());
        QToolTip::hideText();
        h.transport.release();
    }
}

} // namespace
} // namespace pellory::test
