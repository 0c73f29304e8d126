#include "model/app_state.h"

#include <gtest/gtest.h>

#include <climits>

namespace pellory {
namespace {

TEST(AppState, IntervalTable) {
    const std::int32_t expected[] = {300, 600, 900, 1800, 3600, 7200, 10800};
    for (std::int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(intervalsecs(i), expected[i]);
    for (std::int32_t outside : {7, -1, INT_MAX, INT_MIN})
        EXPECT_EQ(intervalsecs(outside), 900);
}

TEST(AppState, Defaults) {
    const AppState s;
    EXPECT_FALSE(s.GMTOffset);
    EXPECT_EQ(intervalsecs(s), 900);
    EXPECT_TRUE(s.HighNews && s.MediumNews && s.LowNews && s.Holidays);
    EXPECT_EQ(s.Currencies, "USD,EUR,GBP,CHF,JPY,CAD,NZD,AUD,CNY");
    EXPECT_FALSE(s.MinimizeToTray);
    EXPECT_FALSE(s.OnTop);
    EXPECT_EQ(s.LastUpdate, 0);
    EXPECT_EQ(AppState::MaxNews, 10000);
    EXPECT_EQ(s.IniFileName, "Pellory.ini");
    EXPECT_TRUE(s.newsList.empty());
    EXPECT_TRUE(s.notesList.empty());
}

} // namespace
} // namespace pellory
