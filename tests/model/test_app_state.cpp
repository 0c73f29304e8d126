/*
 * Checks the refresh-interval table by index and the values a fresh AppState starts with,
 * including the 10000-event cap of NewsList.
 */
#include "model/app_state.h"

#include <gtest/gtest.h>

#include <climits>

namespace pellory {
namespace {

TEST(AppState, IntervalTable) {
    const std::int32_t expected[] = {300, 600, 900, 1800, 3600, 7200, 10800};
    // Indexes 0 through 6 map to the seven intervals, in seconds.
    for (std::int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(refreshIntervalSeconds(i), expected[i]);
    // Every other index, out to the int limits, falls back to 900 seconds, the same value a
    // default AppState gets.
    for (std::int32_t outside : {7, -1, INT_MAX, INT_MIN})
        EXPECT_EQ(refreshIntervalSeconds(outside), 900);
}

TEST(AppState, Defaults) {
    const AppState s;
    // There is no offset by default, so times follow the system zone.
    EXPECT_FALSE(s.gmtOffset);
    EXPECT_EQ(refreshIntervalSeconds(s), 900);
    EXPECT_TRUE(s.highNews && s.mediumNews && s.lowNews && s.holidays);
    EXPECT_EQ(s.currencies, "USD,EUR,GBP,CHF,JPY,CAD,NZD,AUD,CNY");
    EXPECT_FALSE(s.minimizeToTray);
    EXPECT_FALSE(s.onTop);
    EXPECT_EQ(s.lastUpdate, kTimeZero);
    EXPECT_EQ(NewsList::kMaxNews, 10000u);
    EXPECT_EQ(s.settingsPath, "Pellory.ini");
    EXPECT_TRUE(s.newsList.empty());
    EXPECT_TRUE(s.notesList.empty());
}

} // namespace
} // namespace pellory
