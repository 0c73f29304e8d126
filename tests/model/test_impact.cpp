#include "model/impact.h"

#include <gtest/gtest.h>

namespace pellory {
namespace {

// The feed's words, exact case; anything else is "Other".
TEST(Impact, WordsReadExactly) {
    EXPECT_EQ(impactFromWord("High"), impactHigh);
    EXPECT_EQ(impactFromWord("Medium"), impactMedium);
    EXPECT_EQ(impactFromWord("Low"), impactLow);
    EXPECT_EQ(impactFromWord("Holiday"), impactHoliday);
    for (const char* other : {"low", "HIGH", "holiday", "Non-Economic", "High "})
        EXPECT_EQ(impactFromWord(other), impactOther) << other;
}

} // namespace
} // namespace pellory
