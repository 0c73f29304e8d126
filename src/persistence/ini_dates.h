#pragma once
// Dates in the settings file: written as the user's locale writes them, read back the same
// way; the store itself holds only text.

#include "model/datetime.h"
#include "model/locale_formats.h"
#include "persistence/ini_store.h"

#include <string_view>

namespace pellory {

// A missing key, an empty value or text the formats do not read give `def`.
Day readDate(const IniStore& ini, std::string_view section, std::string_view key, Day def,
             const LocaleFormats& formats);
LocalTime readDateTime(const IniStore& ini, std::string_view section, std::string_view key,
                       LocalTime def, const LocaleFormats& formats);

void writeDate(IniStore& ini, std::string_view section, std::string_view key, Day value,
               const LocaleFormats& formats);
void writeDateTime(IniStore& ini, std::string_view section, std::string_view key, LocalTime value,
                   const LocaleFormats& formats);

} // namespace pellory
