#include "persistence/ini_dates.h"

#include <optional>

namespace pellory {

namespace {
using Parse = std::optional<TDateTime> (LocaleFormats::*)(std::string_view) const;

TDateTime readWith(const IniStore& ini, std::string_view section, std::string_view key,
                   TDateTime def, const LocaleFormats& formats, Parse parse) {
    const auto value = ini.find(section, key);
    if (!value || value->empty())
        return def;
    return (formats.*parse)(*value).value_or(def);
}
} // namespace

TDateTime readDate(const IniStore& ini, std::string_view section, std::string_view key,
                   TDateTime def, const LocaleFormats& formats) {
    return readWith(ini, section, key, def, formats, &LocaleFormats::parseDate);
}

TDateTime readDateTime(const IniStore& ini, std::string_view section, std::string_view key,
                       TDateTime def, const LocaleFormats& formats) {
    return readWith(ini, section, key, def, formats, &LocaleFormats::parseDateTime);
}

void writeDate(IniStore& ini, std::string_view section, std::string_view key, TDateTime value,
               const LocaleFormats& formats) {
    ini.writeString(section, key, formats.formatDate(value));
}

void writeDateTime(IniStore& ini, std::string_view section, std::string_view key, TDateTime value,
                   const LocaleFormats& formats) {
    ini.writeString(section, key, formats.formatDateTime(value));
}

} // namespace pellory
