/*
 * Checks that detailsText joins forecast and previous values with a middle dot, writes only the
 * labelled values that are present, and gives an empty string when both are empty.
 */
#include "model/details_text.h"

#include <gtest/gtest.h>

namespace pellory {
namespace {

TEST(DetailsText, ShowsTheValuesThereAre) {
    const struct {
        EventDetails details;
        const char* text;
    } cases[] = {
        {{"0.3%", "0.2%"}, "Forecast 0.3% \u00B7 Previous 0.2%"},
        {{"0.3%", ""}, "Forecast 0.3%"},
        {{"", "-12K"}, "Previous -12K"},
        {{"", ""}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detailsText(c.details), c.text);
}

} // namespace
} // namespace pellory
