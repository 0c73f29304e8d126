// CLDR's numeric date for the locales whose C library date pattern names a month or a weekday.
// ICU is asked with the C library's own locale name, as its default locale follows other
// variables than LC_TIME.
//
// This runs before the window's first paint. Setting up ICU's pattern generator costs some
// 3 ms of CPU, reading the locale's own `yMd` entry from its resource bundles a tenth of that,
// so the generator is only asked where no locale but the root holds such an entry.

#include "model/locale_formats.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/ures.h>

#include <array>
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

namespace {

struct BundleCloser {
    void operator()(UResourceBundle* b) const { ures_close(b); }
};
using Bundle = std::unique_ptr<UResourceBundle, BundleCloser>;

// Without data for the language ICU would answer from the root or from its own default locale,
// which is no more this locale's date than the fallback. The index of installed locales says so
// without setting up that default: a language with data is listed on its own, else any locale
// of that language counts.
bool icuKnowsLanguage(const char* language) {
    UErrorCode status = U_ZERO_ERROR;
    const Bundle index(ures_openDirect(nullptr, "res_index", &status));
    const Bundle installed(ures_getByKey(index.get(), "InstalledLocales", nullptr, &status));
    const Bundle entry(ures_getByKey(installed.get(), language, nullptr, &status));
    if (U_SUCCESS(status))
        return true;
    for (int32_t i = 0, n = uloc_countAvailable(); i < n; ++i) {
        char other[ULOC_LANG_CAPACITY] = {};
        status = U_ZERO_ERROR;
        uloc_getLanguage(uloc_getAvailable(i), other, sizeof other, &status);
        if (U_SUCCESS(status) && std::strcmp(other, language) == 0)
            return true;
    }
    return false;
}

// The locale whose data comes after `locale`'s: the one its bundle names, else the id cut at
// its last part, else the root; empty after the root.
std::string parentLocale(const std::string& locale) {
    if (locale == "root" || locale.empty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const Bundle own(ures_openDirect(nullptr, locale.c_str(), &status));
    int32_t length = 0;
    const UChar* named = ures_getStringByKey(own.get(), "%%Parent", &length, &status);
    if (U_SUCCESS(status)) {
        std::string parent;
        icu::UnicodeString(named, length).toUTF8String(parent);
        return parent;
    }
    std::array<char, ULOC_FULLNAME_CAPACITY> parent{};
    status = U_ZERO_ERROR;
    uloc_getParent(locale.c_str(), parent.data(), parent.size(), &status);
    if (U_FAILURE(status) || parent[0] == '\0')
        return "root";
    return parent.data();
}

std::optional<std::string> generatorYmd(const icu::Locale& locale) {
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

enum class YmdEntry { Found, RootOnly, NoData };

YmdEntry readYmdEntry(std::string_view cLocaleName, std::string& pattern) {
    static constexpr std::array<const char*, 4> kPath = {"calendar", "gregorian",
                                                         "availableFormats", "yMd"};
    // ICU inherits only a bundle's top-level entries from the parents; below them a missing
    // entry is looked for again from the parent of the locale that held the last one found.
    std::string locale = icuLocaleId(cLocaleName);
    // A locale's parents are a handful; the bound only guards against a loop in the data.
    for (int step = 0; step < 16 && !locale.empty() && locale != "root"; ++step) {
        UErrorCode status = U_ZERO_ERROR;
        Bundle level(ures_open(nullptr, locale.c_str(), &status));
        // ICU answers from the root or from its default locale (which follows other variables
        // than LC_TIME) when it has no data for the locale, not even for its language in that
        // script (be_BY@latin): no more this locale's date than the fallback.
        if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING)
            return step == 0 ? YmdEntry::NoData : YmdEntry::RootOnly;
        std::string holder = ures_getLocaleByType(level.get(), ULOC_ACTUAL_LOCALE, &status);
        for (const char* key : kPath) {
            Bundle next(ures_getByKey(level.get(), key, nullptr, &status));
            if (U_FAILURE(status))
                break;
            level = std::move(next);
            holder = ures_getLocaleByType(level.get(), ULOC_ACTUAL_LOCALE, &status);
        }
        if (U_FAILURE(status)) {
            locale = parentLocale(holder);
            continue;
        }
        if (holder == "root")
            return YmdEntry::RootOnly;
        int32_t length = 0;
        const UChar* text = ures_getString(level.get(), &length, &status);
        if (U_FAILURE(status) || length == 0)
            return YmdEntry::RootOnly;
        pattern.clear();
        icu::UnicodeString(text, length).toUTF8String(pattern);
        return YmdEntry::Found;
    }
    return YmdEntry::RootOnly;
}

} // namespace

std::optional<std::string> cldrYmdEntry(std::string_view cLocaleName) {
    std::string pattern;
    if (readYmdEntry(cLocaleName, pattern) != YmdEntry::Found)
        return std::nullopt;
    return pattern;
}

std::optional<std::string> cldrNumericDatePattern(std::string_view cLocaleName) {
    const std::string id = icuLocaleId(cLocaleName);
    const icu::Locale locale(id.c_str());
    if (locale.isBogus() || *locale.getLanguage() == '\0' ||
        !icuKnowsLanguage(locale.getLanguage()))
        return std::nullopt;
    std::string pattern;
    switch (readYmdEntry(cLocaleName, pattern)) {
    case YmdEntry::Found:
        return pattern;
    case YmdEntry::RootOnly:
        // The generator then weighs the locale's other patterns against the root's entry.
        return generatorYmd(locale);
    case YmdEntry::NoData:
        break;
    }
    return std::nullopt;
}

} // namespace pellory
