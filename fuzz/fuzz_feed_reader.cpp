// The feed reader over arbitrary bytes as the document, then the merge into an empty cache.
#include "feed/feed_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace pellory;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const LocaleFormats formats;
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    const LocalTime now = *encodeDateTime({2023, 3, 15, 12});
    std::string error;
    const auto batch = readFeed(document, formats, now, &error);
    if (!batch) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    for (const NewsEvent& n : batch->events) {
        // What the settings file relies on: non-empty, trimmed, no field separator.
        if (n.title.empty() || n.country.empty() || n.impact > impactHoliday)
            __builtin_trap();
        // Trimmed of bytes 0..32; only a bar turned blank may stand at either end.
        for (const std::string* s : {&n.title, &n.country})
            if (static_cast<unsigned char>(s->front()) < 32 ||
                static_cast<unsigned char>(s->back()) < 32)
                __builtin_trap();
        if (n.title.find('|') != std::string::npos || n.country.find('|') != std::string::npos)
            __builtin_trap();
    }
    AppState state;
    mergeBatch(state, *batch, now);
    for (std::size_t i = 1; i < state.newsList.size(); ++i)
        if (state.newsList[i - 1].datetime > state.newsList[i].datetime)
            __builtin_trap();
    return 0;
}
