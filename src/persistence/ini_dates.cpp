#include "persistence/ini_dates.h"

namespace pellory {

TDateTime readDate(const IniStore& ini, std::string_view section, std::string_view key,
                   TDateTime def, const LocaleFormats& formats) {
    const auto value = ini.find(section, key);
    if (!value || value->empty())
        return def;
    return formats.parseDate(*value).value_or(def);
}

TDateTime readDateTime(const IniStore& ini, std::string_view section, std::string_view key,
                       TDateTime def, const LocaleFormats& formats) {
    const auto value = ini.find(section, key);
    if (!value || value->empty())
        return def;
    return formats.parseDateTime(*value).value_or(def);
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
