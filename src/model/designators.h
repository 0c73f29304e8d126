#pragma once
// The am/pm designators of a time text, one rule for every reader of times.

#include "model/locale_formats.h"

#include <cstddef>
#include <string_view>

namespace pellory {

// The am/pm designator `text` begins with: the locale's or "AM"/"PM", in any case (of any
// script). The longest that matches wins, so that "AM" cannot take the start of a designator
// "AMX"; between two of one length the morning wins. Every reader of times takes designators
// here.
struct DesignatorMatch {
    enum Kind { none, morning, afternoon } kind = none;
    std::size_t length = 0; // bytes of `text` it takes
};
DesignatorMatch matchDesignator(const LocaleFormats& f, std::string_view text);

} // namespace pellory
