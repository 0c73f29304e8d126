/*
 * Tests for AlertWatch and the alert text helpers. Each test builds an AppState with alertState,
 * fills its newsList through ev, and feeds watch.due UTC milliseconds, either one call at a time
 * or through run, which steps a FixedClock like a timer. The watch keeps state from call to call:
 * an event it has reported does not come again, and started() turns true after its first call.
 * That first batch can be folded by alertNotices into one notice. The text is checked through
 * alertTitle, alertBody, alertNotices and eventToolTip with German-like and US-like formats.
 */
#include "model/alerts.h"
#include "test_dates.h"

#include "model/clock.h"
#include "model/event_tooltip.h"
#include "zone_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellory {
namespace {

using test::at;
using test::utcAt;

// All times here are milliseconds, the unit of toUnixMs and of the clock's utcMs.
constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;

// The defaults give a high-impact EUR event, which passes the default currency list.
NewsEvent ev(std::string title, Instant gmt, std::uint8_t impact = impactHigh,
             std::string country = "EUR") {
    return NewsEvent{std::move(title), std::move(country), gmt, impact};
}

// An offset of 0 makes the local times in titles read as the UTC times the tests give. The
// defaults alert on high and medium events five minutes ahead.
AppState alertState(std::int32_t impacts = kAlertsHighAndMedium, std::int32_t minutes = 5) {
    AppState s;
    s.gmtOffset = 0;
    s.alertImpacts = impacts;
    s.alertMinutes = minutes;
    return s;
}

std::int64_t ms(Instant utc) {
    return toUnixMs(utc);
}

// Titles are joined without a separator, so "CPI m/mGDPPMI" means those three events in that
// order.
std::string titles(const std::vector<DueAlert>& alerts) {
    std::string out;
    for (const DueAlert& a : alerts)
        out += a.event.title;
    return out;
}

struct Fired {
    std::int64_t atMs;
    std::string title;
};

// Ticks the clock every `stepMs` from `fromMs` through `toMs`, as the window's timer does, and
// records when each alert came.
std::vector<Fired> run(AlertWatch& watch, const AppState& s, std::int64_t fromMs, std::int64_t toMs,
                       std::int64_t stepMs = kSecond) {
    std::vector<Fired> fired;
    FixedClock clock;
    // The end is inclusive, so a run that ends at the event's moment still ticks at it.
    for (std::int64_t t = fromMs; t <= toMs; t += stepMs) {
        clock.setUtcMs(t);
        // Every alert of one tick is stamped with that tick's time, which the tests compare
        // against the event.
        for (const DueAlert& a : watch.due(s, clock.utcMs()))
            fired.push_back({clock.utcMs(), a.event.title});
    }
    return fired;
}

TEST(Alerts, OnceAtTheFirstTickInsideTheLeadWindowFromEveryStart) {
    const Instant event = utcAt(2026, 3, 4, 10, 15);
    const std::int64_t e = ms(event);
    struct Case {
        const char* name;
        std::int32_t minutes;
        std::int64_t startMs;                // relative to the event
        std::optional<std::int64_t> firesMs; // relative to the event; none: never
    };
    // Example, first case: ticks start 6 minutes ahead, one second apart, and the first tick
    // inside the window is exactly 300 s ahead, so it fires at -5 min. Starting inside the window
    // fires at the first tick, and starting past the event never fires.
    const Case cases[] = {
        // Lead 5: the window is [-5 min, event].
        {"5: a minute before the window", 5, -6 * kMinute, -5 * kMinute},
        {"5: as the window opens", 5, -5 * kMinute, -5 * kMinute},
        {"5: 4 min 30 s ahead", 5, -270 * kSecond, -270 * kSecond},
        {"5: 3 min ahead", 5, -3 * kMinute, -3 * kMinute},
        {"5: 30 s ahead", 5, -30 * kSecond, -30 * kSecond},
        {"5: 2 s ahead", 5, -2 * kSecond, -2 * kSecond},
        {"5: at the event", 5, 0, 0},
        {"5: a second past", 5, kSecond, std::nullopt},
        {"5: long past", 5, 10 * kMinute, std::nullopt},
        // Lead 0: the event's moment itself.
        {"0: 25 s ahead", 0, -25 * kSecond, 0},
        {"0: 10 s ahead", 0, -10 * kSecond, 0},
        {"0: at the event", 0, 0, 0},
        {"0: a second past", 0, kSecond, std::nullopt},
        // Lead 1.
        {"1: before the window", 1, -3 * kMinute, -kMinute},
        {"1: inside", 1, -30 * kSecond, -30 * kSecond},
        {"1: past", 1, 5 * kSecond, std::nullopt},
        // Lead 1,440: a whole day.
        {"1440: two days ahead", 1440, -2880 * kMinute, -1440 * kMinute},
        {"1440: 23 h ahead", 1440, -23 * 60 * kMinute, -23 * 60 * kMinute},
        {"1440: at the event", 1440, 0, 0},
        {"1440: past", 1440, kMinute, std::nullopt},
    };
    for (const Case& c : cases) {
        AppState s = alertState(kAlertsHigh, c.minutes);
        s.newsList.append(ev("x", event));
        AlertWatch watch;
        // From the start on, through ten minutes past the event.
        const auto fired = run(watch, s, e + c.startMs, e + 10 * kMinute);
        if (!c.firesMs) {
            EXPECT_TRUE(fired.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(fired.size(), 1u) << c.name;
        EXPECT_EQ(fired[0].atMs - e, *c.firesMs) << c.name;
    }
}

// alertLeadMinutes keeps 0 through 1440 and turns every other value into 5. The smallest int is
// written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
TEST(Alerts, LeadTimesOutsideTheRangeUseTheDefault) {
    struct Case {
        std::int32_t written;
        std::int32_t used;
    };
    const Case cases[] = {{0, 0},        {1, 1},  {1440, 1440},
                          {1441, 5},     {-1, 5}, {-2147483647 - 1, 5},
                          {99999999, 5}, {30, 30}};
    for (const Case& c : cases) {
        EXPECT_EQ(alertLeadMinutes(c.written), c.used) << c.written;
        // And the watch goes by it: the alert comes exactly `used` minutes ahead.
        const Instant event = utcAt(2026, 3, 4, 10, 15);
        AppState s = alertState(kAlertsHigh, c.written);
        s.newsList.append(ev("x", event));
        AlertWatch watch;
        // Starting 1441 minutes ahead puts even a 1440-minute lead outside its window at first.
        // The 30-second steps still land on every whole minute, since 1441 minutes is a multiple
        // of 30 s, so a tick at exactly `used` minutes ahead exists. The inclusive end reaches the
        // event itself for a lead of 0.
        const auto fired = run(watch, s, ms(event) - 1441 * kMinute, ms(event), 30 * kSecond);
        ASSERT_EQ(fired.size(), 1u) << c.written;
        EXPECT_EQ(ms(event) - fired[0].atMs, c.used * kMinute) << c.written;
    }
}

TEST(Alerts, LateTicksNeverStepOverTheMoment) {
    // The timer runs a little late: 1.05 s apart. A lead of 0 still alerts once, at the first
    // tick at or after the event.
    const Instant event = utcAt(2026, 3, 4, 10, 15);
    AppState s = alertState(kAlertsHigh, 0);
    s.newsList.append(ev("x", event));
    // The 21 phases, 50 ms apart, cover a whole 1050 ms period. For phase 0 the ticks fall at
    // -20000 + 1050k ms: k = 19 gives -50 and k = 20 gives +1000, the first tick at or after the
    // event.
    for (std::int64_t phase = 0; phase < 1050; phase += 50) {
        AlertWatch watch;
        const auto fired =
            run(watch, s, ms(event) - 20 * kSecond + phase, ms(event) + kMinute, 1050);
        ASSERT_EQ(fired.size(), 1u) << phase;
        EXPECT_GE(fired[0].atMs, ms(event)) << phase;
        EXPECT_LT(fired[0].atMs, ms(event) + 1050) << phase;
    }
    // After a long pause (a suspended machine) an event that passed meanwhile stays quiet.
    AlertWatch watch;
    // The first call, ten minutes ahead, is the start. The event's moment then passes before the
    // second call, which comes three seconds after it.
    EXPECT_TRUE(watch.due(s, ms(event) - 10 * kMinute).empty());
    EXPECT_TRUE(watch.due(s, ms(event) + 3 * kSecond).empty());
}

TEST(Alerts, SeveralDueAtStartMakeOneNotice) {
    const LocaleFormats de = LocaleFormats::germanLike();
    // A lead of 60 from a 10:00 start takes in 10:15, 10:30 and 10:50 but not 11:30. The medium
    // CPI passes because medium is chosen, and GDP passes because USD is in the currency list.
    AppState s = alertState(kAlertsHighAndMedium, 60);
    s.newsList.append(ev("CPI m/m", utcAt(2026, 3, 4, 10, 15), impactMedium));
    s.newsList.append(ev("GDP", utcAt(2026, 3, 4, 10, 30), impactHigh, "USD"));
    s.newsList.append(ev("PMI", utcAt(2026, 3, 4, 10, 50)));
    s.newsList.append(ev("Later", utcAt(2026, 3, 4, 11, 30)));
    s.currencies = "EUR,USD";
    const std::int64_t start = ms(utcAt(2026, 3, 4, 10, 0));

    AlertWatch watch;
    ASSERT_FALSE(watch.started());
    const auto first = watch.due(s, start);
    ASSERT_EQ(titles(first), "CPI m/mGDPPMI");
    // With the start flag set, several alerts make one notice: a count in the summary and one line
    // per event. Each countdown is measured from `start`, so 10:15 - 10:00 gives 15 minutes.
    const auto notices = alertNotices(first, true, start, de);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].summary, "3 events soon");
    EXPECT_EQ(notices[0].body, "10:15 EUR CPI m/m \u00b7 in 15 minutes\n"
                               "10:30 USD GDP \u00b7 in 30 minutes\n"
                               "10:50 EUR PMI \u00b7 in 50 minutes");
    EXPECT_TRUE(watch.started());

    // A single alert at start, and every later one, is a notice of its own.
    const auto single = alertNotices({first[0]}, true, start, de);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].summary, "10:15 EUR CPI m/m");
    EXPECT_EQ(single[0].body, "in 15 minutes \u00b7 Medium impact");
    // Without the start flag each alert is a notice of its own, in the order given.
    const auto later = alertNotices(first, false, start, de);
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(later[2].summary, "10:50 EUR PMI");
    // At 10:30 "Later" is exactly 60 minutes off, so its window opens. The three already reported
    // do not come back.
    EXPECT_EQ(titles(watch.due(s, ms(utcAt(2026, 3, 4, 10, 30)))), "Later");
}

TEST(Alerts, OnceForEachEventWhateverAFetchDoesToItsDetails) {
    const Instant event = utcAt(2026, 3, 4, 10, 15);
    AppState s = alertState();
    s.newsList.append(ev("CPI", event));
    AlertWatch watch;
    // The first run fires CPI at five minutes ahead and stops two minutes ahead.
    const auto fired = run(watch, s, ms(event) - 6 * kMinute, ms(event) - 2 * kMinute);
    ASSERT_EQ(fired.size(), 1u);

    // A fetch brings the event again with a revised forecast, beside a new one.
    s.newsList.clear();
    NewsEvent revised = ev("CPI", event);
    revised.details = {"0.3%", "0.2%"};
    s.newsList.append(revised);
    s.newsList.append(ev("PPI", utcAt(2026, 3, 4, 10, 17)));
    // The second run goes on where the first stopped. PPI at 10:17 has its window open since
    // 10:12, so it fires at the first tick, 10:13:01. CPI, equal but for its details, stays
    // reported.
    const auto later = run(watch, s, ms(event) - 2 * kMinute + kSecond, ms(event) + kMinute);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].title, "PPI");

    // Any of the four fields that differs is another event.
    for (NewsEvent other : {ev("CPI y/y", event), ev("CPI", event, impactHigh, "USD"),
                            ev("CPI", event, impactMedium), ev("CPI", utcAt(2026, 3, 4, 10, 16))}) {
        // The same watch, already past the original CPI, is asked at 10:14, inside each variant's
        // five-minute window. USD joins the currencies so that the country variant passes the
        // filter.
        AppState t = alertState();
        t.currencies = "EUR,USD";
        t.newsList.append(other);
        EXPECT_EQ(watch.due(t, ms(event) - kMinute).size(), 1u) << other.title;
    }
}

TEST(Alerts, OnlyShownEventsOfTheChosenLevels) {
    struct Case {
        const char* name;
        std::uint8_t impact;
        std::int32_t alertImpacts;
        const char* country;
        bool highShown;
        bool mediumShown;
        bool fires;
    };
    // An event fires only if its impact is a chosen level, that level's display flag is on, and
    // its country is in the list or is "ALL". Low, holiday and other impacts never alert.
    const Case cases[] = {
        {"high, high chosen", impactHigh, kAlertsHigh, "EUR", true, true, true},
        {"medium, high chosen", impactMedium, kAlertsHigh, "EUR", true, true, false},
        {"medium, high and medium chosen", impactMedium, kAlertsHighAndMedium, "EUR", true, true,
         true},
        {"low never", impactLow, kAlertsHighAndMedium, "EUR", true, true, false},
        {"holiday never", impactHoliday, kAlertsHighAndMedium, "EUR", true, true, false},
        {"other never", impactOther, kAlertsHighAndMedium, "EUR", true, true, false},
        {"alerts off", impactHigh, kAlertsOff, "EUR", true, true, false},
        {"high hidden by the settings", impactHigh, kAlertsHighAndMedium, "EUR", false, true,
         false},
        {"medium hidden by the settings", impactMedium, kAlertsHighAndMedium, "EUR", true, false,
         false},
        {"currency not in the list", impactHigh, kAlertsHigh, "NZD", true, true, false},
        {"ALL always passes", impactHigh, kAlertsHigh, "ALL", true, true, true},
    };
    for (const Case& c : cases) {
        AppState s = alertState(c.alertImpacts);
        s.currencies = "USD,EUR";
        s.highNews = c.highShown;
        s.mediumNews = c.mediumShown;
        s.newsList.append(ev("x", utcAt(2026, 3, 4, 10, 15), c.impact, c.country));
        AlertWatch watch;
        // The event is at 10:15 and the lead is 5, so 10:10 is the window's first millisecond.
        EXPECT_EQ(watch.due(s, ms(utcAt(2026, 3, 4, 10, 10))).size(), c.fires ? 1u : 0u) << c.name;
    }
}

TEST(Alerts, AFixedOffsetChangesOnlyTheTitle) {
    // The feed's time is GMT: the alert comes by the instant; the title shows the offset's time.
    AppState fixed = alertState(kAlertsHigh, 15);
    fixed.gmtOffset = 2;
    fixed.newsList.append(ev("a", utcAt(2026, 3, 4, 8, 15)));
    fixed.newsList.append(ev("b", utcAt(2026, 3, 4, 22, 5))); // local 00:05 on the 5th
    AlertWatch watch;
    // With a 15-minute lead, a's window opens at 08:00 UTC, so one second before it nothing is
    // due.
    EXPECT_EQ(titles(watch.due(fixed, ms(utcAt(2026, 3, 4, 7, 59, 59)))), "");
    const auto a = watch.due(fixed, ms(utcAt(2026, 3, 4, 8, 0)));
    ASSERT_EQ(titles(a), "a");
    // The title adds the offset: 08:15 UTC is shown as 10:15.
    EXPECT_EQ(alertTitle(a[0], LocaleFormats::germanLike()), "10:15 EUR a");
    // b at 22:05 UTC alerts at 21:50 UTC even though its local date is the next day.
    EXPECT_EQ(titles(watch.due(fixed, ms(utcAt(2026, 3, 4, 21, 50)))), "b");
}

TEST(Alerts, DaylightSavingChangesMoveNeitherTheMomentNorTheCountdown) {
    // Events around both changes of two zones; each alerts exactly 15 minutes before its
    // instant, says so, shows its local time, and the row's countdown agrees.
    struct Case {
        const char* zone;
        Instant eventUtc;
        const char* localTime; // in the title
    };
    // Example: 01:10 UTC in spring is 03:10 CEST, yet its alert at 00:55 UTC falls at 01:55 CET,
    // before the change. The alert must still come 15 real minutes ahead.
    const Case cases[] = {
        // Berlin, spring: 02:00 CET becomes 03:00 CEST at 01:00 UTC.
        {"Europe/Berlin", utcAt(2026, 3, 29, 1, 10), "03:10"},
        {"Europe/Berlin", utcAt(2026, 3, 29, 0, 50), "01:50"},
        // Berlin, autumn: 03:00 CEST becomes 02:00 CET at 01:00 UTC; 02:xx happens twice.
        {"Europe/Berlin", utcAt(2026, 10, 25, 1, 30), "02:30"},
        {"Europe/Berlin", utcAt(2026, 10, 25, 0, 30), "02:30"},
        {"Europe/Berlin", utcAt(2026, 10, 25, 1, 5), "02:05"},
        // New York, spring: 02:00 EST becomes 03:00 EDT at 07:00 UTC.
        {"America/New_York", utcAt(2026, 3, 8, 7, 10), "03:10"},
        {"America/New_York", utcAt(2026, 3, 8, 6, 55), "01:55"},
        // New York, autumn: 02:00 EDT becomes 01:00 EST at 06:00 UTC; 01:xx happens twice.
        {"America/New_York", utcAt(2026, 11, 1, 6, 10), "01:10"},
        {"America/New_York", utcAt(2026, 11, 1, 5, 50), "01:50"},
    };
    for (const Case& c : cases) {
        test::ZoneGuard zone(c.zone);
        AppState s = alertState(kAlertsHigh, 15);
        // Without an offset, local times follow the zone that ZoneGuard set.
        s.gmtOffset.reset();
        s.newsList.append(ev("x", c.eventUtc));
        const std::int64_t e = ms(c.eventUtc);
        AlertWatch watch;
        const std::string name = std::string(c.zone) + " " + c.localTime;
        std::vector<DueAlert> due;
        FixedClock clock;
        // The loop stops at the first tick with an alert, so the clock keeps that tick's time for
        // the checks below.
        for (std::int64_t t = e - 2 * 60 * kMinute; t <= e + kMinute && due.empty(); t += kSecond) {
            clock.setUtcMs(t);
            due = watch.due(s, clock.utcMs());
        }
        ASSERT_EQ(due.size(), 1u) << name;
        EXPECT_EQ(clock.utcMs(), e - 15 * kMinute) << name;
        EXPECT_EQ(alertTitle(due[0], LocaleFormats::germanLike()),
                  std::string(c.localTime) + " EUR x")
            << name;
        EXPECT_EQ(alertBody(due[0], clock.utcMs()), "in 15 minutes \u00b7 High impact") << name;
        EXPECT_EQ(eventToolTip(s.newsList[0], clock.utcMs()), "x\nHigh impact\nin 15 min") << name;
        // At 75 minutes ahead the tooltip splits the countdown into hours and minutes.
        clock.setUtcMs(e - 75 * kMinute);
        EXPECT_EQ(eventToolTip(s.newsList[0], clock.utcMs()), "x\nHigh impact\nin 1 h 15 min")
            << name;
    }
}

TEST(Alerts, ManyEventsAroundTheMoment) {
    // A week of events every ten minutes: each alerts once, at its own moment.
    AppState s = alertState(kAlertsHigh, 1);
    // 6 * 24 * 7 = 1008 events, 600 seconds apart, starting at 2026-03-02 00:00 UTC.
    for (int k = 0; k < 6 * 24 * 7; ++k)
        s.newsList.append(
            ev(std::to_string(k), fromUnixSeconds(toUnixSeconds(utcAt(2026, 3, 2)) + k * 600)));
    AlertWatch watch;
    // With a lead of 1, the 09:00 event is already past when ticking starts at 09:05. The 11:10
    // event's window opens only after 11:00.
    const auto fired = run(watch, s, ms(utcAt(2026, 3, 4, 9, 5)), ms(utcAt(2026, 3, 4, 11, 0)));
    ASSERT_EQ(fired.size(), 12u); // 09:10 ... 11:00, each a minute before
    for (const Fired& f : fired) {
        const DateTimeParts p = decodeDateTime(sameReadingLocal(fromUnixMs(f.atMs)));
        // A one-minute lead puts each alert on a minute ending in 9, such as 09:09 for 09:10, with
        // zero seconds.
        EXPECT_EQ((p.minute + 1) % 10, 0) << f.title;
        EXPECT_EQ(p.second, 0) << f.title;
    }
}

TEST(Alerts, TitleAndBody) {
    const DueAlert a{ev("CPI m/m", utcAt(2026, 3, 4, 10, 15), impactMedium, "EUR"),
                     at(2026, 3, 4, 10, 15), ms(utcAt(2026, 3, 4, 10, 15))};
    EXPECT_EQ(alertTitle(a, LocaleFormats::germanLike()), "10:15 EUR CPI m/m");
    EXPECT_EQ(alertTitle(a, LocaleFormats::usLike()), "10:15 AM EUR CPI m/m");

    struct Case {
        Instant now;
        std::uint8_t impact;
        const char* body;
    };
    // Countdowns round up to whole minutes: 10:10:01 leaves 4 min 59 s and still reads 5 minutes,
    // and one minute is singular. At or after the event the body says "now".
    const Case cases[] = {
        {utcAt(2026, 3, 4, 10, 10), impactMedium, "in 5 minutes \u00b7 Medium impact"},
        {utcAt(2026, 3, 4, 10, 10, 1), impactMedium, "in 5 minutes \u00b7 Medium impact"},
        {utcAt(2026, 3, 4, 10, 14), impactHigh, "in 1 minute \u00b7 High impact"},
        {utcAt(2026, 3, 4, 10, 15), impactHigh, "now \u00b7 High impact"},
        {utcAt(2026, 3, 4, 10, 15, 1), impactHigh, "now \u00b7 High impact"},
    };
    for (const Case& c : cases) {
        DueAlert x = a;
        x.event.impact = c.impact;
        EXPECT_EQ(alertBody(x, ms(c.now)), c.body);
    }
}

} // namespace
} // namespace pellory
