// CLDR's numeric date for the locales whose C library date pattern names a month or a weekday.
// ICU is asked with the C library's own locale name, as its default locale follows other
// variables than LC_TIME.

#include "model/locale_formats.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/uloc.h>

#include <cstring>
#include <memory>

namespace pellory {

std::string icuLocaleId(std::string_view cLocaleName) {
    std::string_view name = cLocaleName;
    std::string_view modifier;
    if (const auto at = name.find('@'); at != std::string_view::npos) {
        modifier = name.substr(at + 1);
        name = name.substr(0, at);
    }
    name = name.substr(0, name.find('.'));
    std::string id;
    if (name.empty() || name == "C" || name == "POSIX") {
        id = "en_US_POSIX";
    } else {
        const std::string_view script = modifier == "latin"        ? "Latn"
                                        : modifier == "cyrillic"   ? "Cyrl"
                                        : modifier == "devanagari" ? "Deva"
                                                                   : "";
        const auto underscore = name.find('_');
        id = std::string(name.substr(0, underscore));
        if (!script.empty())
            id += "_" + std::string(script);
        if (underscore != std::string_view::npos)
            id += name.substr(underscore);
    }
    return id + "@calendar=gregorian;numbers=latn";
}

std::optional<std::string> cldrNumericDatePattern(std::string_view cLocaleName) {
    const std::string id = icuLocaleId(cLocaleName);
    const icu::Locale locale(id.c_str());
    if (locale.isBogus() || *locale.getLanguage() == '\0')
        return std::nullopt;
    // Without data for the language ICU would answer from the root or from its own default
    // locale, which is no more this locale's date than the fallback; its list of locales with
    // data says so without setting up that default.
    bool known = false;
    for (int32_t i = 0, n = uloc_countAvailable(); i < n && !known; ++i) {
        char language[ULOC_LANG_CAPACITY] = {};
        UErrorCode status = U_ZERO_ERROR;
        uloc_getLanguage(uloc_getAvailable(i), language, sizeof language, &status);
        known = U_SUCCESS(status) && std::strcmp(language, locale.getLanguage()) == 0;
    }
    if (!known)
        return std::nullopt;

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return std::nullopt;
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString(u"yMd"), status);
    if (U_FAILURE(status) || pattern.isEmpty())
        return std::nullopt;
    std::string out;
    pattern.toUTF8String(out);
    return out;
}

} // namespace pellory
