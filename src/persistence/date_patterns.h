#pragma once
// The record of the date and time formats a save wrote the file's dates in, so that a later load
// under another locale reads every note on its day. It is one value of the
// settings (kDatePatternsKey in settings_table.h):
//
//     M/d/yyyy|h:mm:ss tt|AM|PM|12/14/2026 9:45:00 AM
//
// the short date pattern, the long time pattern, the two designators, then the LastUpdate text
// that save wrote. A version that knows no record keeps the line but rewrites LastUpdate in its
// own formats; the record then no longer matches and is not used. In the patterns d, M, y, h, H,
// m, s and t are the fields; any other character is text around them (yyyy年MM月dd日,
// kl. HH.mm.ss, tthh時mm分ss秒), and a backslash makes a field letter, "|" or a backslash a
// character of that text. A text must stand between every two numbers.

#include "model/locale_formats.h"

#include <optional>
#include <string>
#include <string_view>

namespace pellory {

// The short date pattern of `formats` as the record writes it ("M/d/yyyy").
std::string shortDatePattern(const LocaleFormats& formats);

// The record for `formats`, with the LastUpdate text written with them.
std::string datePatternsRecord(const LocaleFormats& formats, std::string_view lastUpdateText);

// The formats a file's dates were written in: those of the record when it parses and was written
// with `lastUpdateText` (the file's LastUpdate value as it stands), else `current`.
LocaleFormats fileDateFormats(std::optional<std::string_view> record,
                              std::string_view lastUpdateText, const LocaleFormats& current);

} // namespace pellory
