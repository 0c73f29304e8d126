#pragma once
// Which cached events a day shows, and which of today's is next.

#include "model/app_state.h"
#include "model/local_time.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pellory {

// The filter for one calendar date, with the currency list split once.
class DayFilter {
public:
    DayFilter(const AppState& state, Day calendarDate);
    // Whether NewsList[index] is shown on the calendar's date.
    bool visible(std::size_t index) const;
    // Positions in NewsList of the shown events, in list order (= grid rows).
    std::vector<std::size_t> shownIndices() const;
    // Whether the impact and currency settings let the event through, on whatever day it falls.
    bool allows(const NewsEvent& n) const;
    // Local time of NewsList[index], the same value the filter tests.
    LocalTime localTime(std::size_t index) const;

private:
    bool passes(const NewsEvent& n, LocalTime local) const;

    const AppState& state_;
    Day day_;
    std::vector<std::string> currencies_;
    LocalTimeConverter toLocal_;
};

bool isEventVisible(const AppState& state, std::int32_t index, Day calendarDate);

// The grid row of today's next event: the first shown event not yet past, 0 when all are past
// or none is shown; -1 when the calendar is not on today or no event is cached.
std::int32_t nextEventRule(const AppState& state, Day calendarDate, LocalTime now);

} // namespace pellory
