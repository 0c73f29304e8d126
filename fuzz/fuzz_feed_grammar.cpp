// The feed's date-time grammar over arbitrary text, with an English, a German-like and a
// designator-less locale.
#include "feed/feed_datetime.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace pellory;

namespace {

LocaleFormats make(const char* am, const char* pm, const char* decimal) {
    LocaleFormats f;
    f.amDesignator = am;
    f.pmDesignator = pm;
    f.decimalSeparator = decimal;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const LocaleFormats locales[] = {make("AM", "PM", "."), make("vorm.", "nachm.", ","),
                                            make("", "", ".")};
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const LocalTime now = *encodeDateTime({2023, 3, 15, 12});
    for (const auto& f : locales) {
        const auto t = parseFeedDateTime(text, f, now);
        // Every result is a real date of years 1..9999.
        if (t && (*t < fromUnixSeconds(-62135596800) || *t >= fromUnixSeconds(253402300800)))
            __builtin_trap();
    }
    return 0;
}
