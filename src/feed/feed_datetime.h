#pragma once
// The feed's date and time texts: "01-15-2016" and "1:30pm", joined by one blank.

#include "model/datetime.h"
#include "model/locale_formats.h"

#include <optional>
#include <string_view>

namespace pellory {

// Month-day[-year] then a time with an optional am/pm designator (the locale's or "AM"/"PM",
// before or after the hour); or a time alone, which must then reach the end of the text.
// Only the locale's designators and decimal separator are used; `now` (local time) gives the
// current year and century. nullopt when the text does not parse.
std::optional<Instant> parseFeedDateTime(std::string_view joined, const LocaleFormats& formats,
                                         LocalTime now);

} // namespace pellory
