#include "model/alerts.h"
#include "test_dates.h"

#include "model/clock.h"
#include "zone_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellory {
namespace {

using test::at;

TNews ev(std::string title, TDateTime gmt, std::uint8_t impact = impactHigh,
         std::string country = "EUR") {
    return TNews{std::move(title), std::move(country), gmt, impact};
}

AppState alertState(std::int32_t impacts = kAlertsHighAndMedium, std::int32_t minutes = 5) {
    AppState s;
    s.GMTOffset = 0;
    s.AlertImpacts = impacts;
    s.AlertMinutes = minutes;
    return s;
}

std::string titles(const std::vector<DueAlert>& alerts) {
    std::string out;
    for (const DueAlert& a : alerts)
        out += a.event.title;
    return out;
}

// Ticks the clock one second at a time from `from` to `to` and records when each alert came.
std::vector<std::pair<TDateTime, std::string>> run(AlertWatch& watch, const AppState& s,
                                                   FixedClock& clock, TDateTime to) {
    std::vector<std::pair<TDateTime, std::string>> fired;
    const TDateTime from = clock.now();
    for (int i = 0; from + i / kSecondsPerDay <= to; ++i) {
        clock.set(from + i / kSecondsPerDay);
        for (const DueAlert& a : watch.due(s, clock.now()))
            fired.emplace_back(clock.now(), a.event.title);
    }
    clock.set(to);
    return fired;
}

TEST(Alerts, FireOnceAtTheirMomentAndNotAgainAfterARefill) {
    AppState s = alertState();
    s.newsList.append(ev("CPI", at(2026, 3, 4, 10, 15)));
    FixedClock clock(at(2026, 3, 4, 10, 9, 50));
    AlertWatch watch(at(2026, 3, 4, 9, 0));

    const auto fired = run(watch, s, clock, at(2026, 3, 4, 10, 12));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(decodeDateTime(fired[0].first).minute, 10);
    EXPECT_EQ(decodeDateTime(fired[0].first).second, 0);

    // A fetch brings the same event again (a fresh list, equal entries): no second alert.
    s.newsList.clear();
    s.newsList.append(ev("CPI", at(2026, 3, 4, 10, 15)));
    s.newsList.append(ev("PPI", at(2026, 3, 4, 10, 17)));
    const auto later = run(watch, s, clock, at(2026, 3, 4, 10, 20));
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].second, "PPI");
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
        s.Currencies = "USD,EUR";
        s.HighNews = c.highShown;
        s.MediumNews = c.mediumShown;
        s.newsList.append(ev("x", at(2026, 3, 4, 10, 15), c.impact, c.country));
        AlertWatch watch(at(2026, 3, 4, 9, 0));
        EXPECT_EQ(watch.due(s, at(2026, 3, 4, 10, 10)).size(), c.fires ? 1u : 0u) << c.name;
    }
}

TEST(Alerts, MomentsBeforeTheStartAndPastEvents) {
    // Event at 10:15, alert 5 minutes before: its moment is 10:10.
    struct Case {
        const char* name;
        TDateTime started;
        TDateTime now;
        bool fires;
    };
    const Case cases[] = {
        {"started well before", at(2026, 3, 4, 9, 0), at(2026, 3, 4, 10, 10), true},
        {"moment a few seconds before the start", at(2026, 3, 4, 10, 10, 40),
         at(2026, 3, 4, 10, 10, 41), true},
        {"moment exactly a minute before the start", at(2026, 3, 4, 10, 11), at(2026, 3, 4, 10, 11),
         true},
        {"moment more than a minute before the start", at(2026, 3, 4, 10, 11, 1),
         at(2026, 3, 4, 10, 11, 2), false},
        {"a late tick still alerts", at(2026, 3, 4, 9, 0), at(2026, 3, 4, 10, 14, 59), true},
        {"the event itself", at(2026, 3, 4, 9, 0), at(2026, 3, 4, 10, 15), true},
        {"already past", at(2026, 3, 4, 9, 0), at(2026, 3, 4, 10, 15, 1), false},
        {"not yet", at(2026, 3, 4, 9, 0), at(2026, 3, 4, 10, 9, 59), false},
    };
    for (const Case& c : cases) {
        AppState s = alertState();
        s.newsList.append(ev("x", at(2026, 3, 4, 10, 15)));
        AlertWatch watch(c.started);
        EXPECT_EQ(watch.due(s, c.now).size(), c.fires ? 1u : 0u) << c.name;
    }
}

TEST(Alerts, LocalTimeDecidesInEveryMode) {
    // Fixed offset: feed 08:15 is local 10:15; an event on another day (after midnight) counts.
    AppState fixed = alertState(kAlertsHigh, 15);
    fixed.GMTOffset = 2;
    fixed.newsList.append(ev("a", at(2026, 3, 4, 8, 15)));
    fixed.newsList.append(ev("b", at(2026, 3, 4, 22, 5))); // local 00:05 on the 5th
    AlertWatch w1(at(2026, 3, 4, 6, 0));
    EXPECT_EQ(titles(w1.due(fixed, at(2026, 3, 4, 9, 59, 59))), "");
    EXPECT_EQ(titles(w1.due(fixed, at(2026, 3, 4, 10, 0))), "a");
    EXPECT_EQ(titles(w1.due(fixed, at(2026, 3, 4, 23, 50))), "b");

    // The zone's rules, daylight saving included: 08:15 GMT is 10:15 in Berlin in summer.
    test::ZoneGuard zone("Europe/Berlin");
    AppState zoned = alertState(kAlertsHigh, 15);
    zoned.GMTOffset.reset();
    zoned.newsList.append(ev("c", at(2026, 7, 1, 8, 15)));
    AlertWatch w2(at(2026, 7, 1, 6, 0));
    EXPECT_EQ(titles(w2.due(zoned, at(2026, 7, 1, 9, 59, 59))), "");
    EXPECT_EQ(titles(w2.due(zoned, at(2026, 7, 1, 10, 0))), "c");
}

TEST(Alerts, ManyEventsAroundTheMoment) {
    // A week of events every ten minutes: each alerts once, at its own moment.
    AppState s = alertState(kAlertsHigh, 1);
    for (int k = 0; k < 6 * 24 * 7; ++k)
        s.newsList.append(
            ev(std::to_string(k), fromUnixSeconds(toUnixSeconds(at(2026, 3, 2)) + k * 600)));
    AlertWatch watch(at(2026, 3, 4, 9, 5));
    FixedClock clock(at(2026, 3, 4, 9, 5));
    const auto fired = run(watch, s, clock, at(2026, 3, 4, 11, 0));
    ASSERT_EQ(fired.size(), 12u); // 09:10 ... 11:00, each a minute before
    for (const auto& [when, title] : fired) {
        const DateTimeParts p = decodeDateTime(when);
        EXPECT_EQ((p.minute + 1) % 10, 0) << title;
        EXPECT_EQ(p.second, 0) << title;
    }
}

TEST(Alerts, TitleAndBody) {
    const DueAlert a{ev("CPI m/m", at(2026, 3, 4, 10, 15), impactMedium, "EUR"),
                     at(2026, 3, 4, 10, 15)};
    EXPECT_EQ(alertTitle(a, LocaleFormats::germanLike()), "10:15 EUR CPI m/m");
    EXPECT_EQ(alertTitle(a, LocaleFormats::usLike()), "10:15 AM EUR CPI m/m");

    struct Case {
        TDateTime now;
        std::uint8_t impact;
        const char* body;
    };
    const Case cases[] = {
        {at(2026, 3, 4, 10, 10), impactMedium, "in 5 minutes \u00b7 Medium impact"},
        {at(2026, 3, 4, 10, 10, 1), impactMedium, "in 5 minutes \u00b7 Medium impact"},
        {at(2026, 3, 4, 10, 14), impactHigh, "in 1 minute \u00b7 High impact"},
        {at(2026, 3, 4, 10, 15), impactHigh, "now \u00b7 High impact"},
    };
    for (const Case& c : cases) {
        DueAlert x = a;
        x.event.impact = c.impact;
        EXPECT_EQ(alertBody(x, c.now), c.body);
    }
}

} // namespace
} // namespace pellory
