#pragma once
// An event in the form its "News" line gives back, so that an event fetched again equals the
// one reloaded from the settings file and is never added twice.

#include "model/news.h"

namespace pellory {

// Control bytes (0x00-0x1F, 0x7F) and "|" in the title and the country become blanks, the
// title loses its leading blanks, and the time is taken to the whole second. Returns false when
// the title is left empty: such an event is not kept.
bool toStoredForm(NewsEvent& news);

} // namespace pellory
