/*
 * Reads and writes Day and LocalTime values as text in the user's locale format; both reads share
 * one template, which turns a missing, empty or unparsable value into the caller's default.
 */
#include "persistence/ini_dates.h"

#include <optional>

namespace pellory {

namespace {

template <typename Time, typename Parse>
Time readWith(const IniStore& ini, std::string_view section, std::string_view key, Time def,
              Parse parse) {
    const auto value = ini.find(section, key);
    // An empty value returns def without reaching the parser, so the formats never see empty text.
    if (!value || value->empty())
        return def;
    // parse returns an optional; its nullopt also falls back to def.
    return parse(*value).value_or(def);
}

} // namespace

Day readDate(const IniStore& ini, std::string_view section, std::string_view key, Day def,
             const LocaleFormats& formats) {
    return readWith(ini, section, key, def,
                    [&](std::string_view text) { return formats.parseDate(text); });
}

LocalTime readDateTime(const IniStore& ini, std::string_view section, std::string_view key,
                       LocalTime def, const LocaleFormats& formats) {
    return readWith(ini, section, key, def,
                    [&](std::string_view text) { return formats.parseDateTime(text); });
}

void writeDate(IniStore& ini, std::string_view section, std::string_view key, Day value,
               const LocaleFormats& formats) {
    // writeString replaces the key's last line in place, so a rewritten date keeps its position in
    // the section.
    ini.writeString(section, key, formats.formatDate(value));
}

void writeDateTime(IniStore& ini, std::string_view section, std::string_view key, LocalTime value,
                   const LocaleFormats& formats) {
    ini.writeString(section, key, formats.formatDateTime(value));
}

} // namespace pellory
