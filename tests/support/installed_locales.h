#pragma once
// The UTF-8 locales installed as folders of their own (what the locales-all package holds),
// each opened with newlocale, so that a test can read every one of them in-process.

#include <algorithm>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <string>
#include <vector>

namespace pellory::test {

struct LocaleDeleter {
    void operator()(locale_t l) const {
        if (l)
            freelocale(l);
    }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

inline LocaleHandle openLocale(const std::string& name) {
    return LocaleHandle(newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr)));
}

// Sorted by name; empty when the folder of compiled locales is missing.
inline std::vector<std::string>
installedUtf8Locales(const std::filesystem::path& folder = "/usr/lib/locale") {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_directory(ec))
            continue;
        const std::string name = entry.path().filename().string();
        const LocaleHandle locale = openLocale(name);
        if (locale && std::strcmp(nl_langinfo_l(CODESET, locale.get()), "UTF-8") == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace pellory::test
