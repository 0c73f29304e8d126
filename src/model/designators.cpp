/*
 * Finds the am/pm designator a time text begins with by trying the locale's designators and
 * "AM"/"PM", skipping empty ones.
 */
#include "model/designators.h"

#include "model/text.h"

#include <array>
#include <utility>

namespace pellory {

DesignatorMatch matchDesignator(const LocaleFormats& f, std::string_view text) {
    using Kind = DesignatorMatch::Kind;
    const std::array<std::pair<std::string_view, Kind>, 4> candidates{{
        {f.amDesignator, Kind::morning},
        {"AM", Kind::morning},
        {f.pmDesignator, Kind::afternoon},
        {"PM", Kind::afternoon},
    }};
    DesignatorMatch best;
    for (const auto& [candidate, kind] : candidates) {
        if (candidate.empty())
            continue;
        const std::size_t length = matchPrefixIgnoreCase(text, candidate);
        // npos means no match. Requiring strictly longer keeps the earlier of two equal lengths,
        // and the morning candidates come first.
        if (length != std::string_view::npos && length > best.length)
            best = {kind, length};
    }
    return best;
}

} // namespace pellory
