#include "model/locale_formats.h"

#include "model/text.h"

#include <array>
#include <charconv>
#include <ctime>
#include <langinfo.h>
#include <vector>

namespace pellory {

namespace {

// ---- Reading the C library's patterns -------------------------------------------------------

struct PatternToken {
    bool field = false;
    char conversion = 0; // for a field
    bool noPad = false;  // '-' or '_' flag
    std::string text;    // for a literal
};

std::vector<PatternToken> tokenize(std::string_view pattern, std::string_view ampmPattern,
                                   int depth = 0) {
    std::vector<PatternToken> tokens;
    auto addLiteral = [&](std::string_view s) {
        if (tokens.empty() || tokens.back().field)
            tokens.push_back(PatternToken{});
        tokens.back().text += s;
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            addLiteral(pattern.substr(i, 1));
            continue;
        }
        ++i;
        bool noPad = false;
        while (i < pattern.size() &&
               std::string_view("-_0^#").find(pattern[i]) != std::string_view::npos) {
            if (pattern[i] == '-' || pattern[i] == '_')
                noPad = true;
            ++i;
        }
        while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9')
            ++i;
        if (i < pattern.size() && (pattern[i] == 'E' || pattern[i] == 'O'))
            ++i;
        if (i >= pattern.size())
            break;
        const char c = pattern[i];
        std::string_view expansion;
        switch (c) {
        case 'D':
            expansion = "%m/%d/%y";
            break;
        case 'F':
            expansion = "%Y-%m-%d";
            break;
        case 'T':
            expansion = "%H:%M:%S";
            break;
        case 'R':
            expansion = "%H:%M";
            break;
        case 'r':
            expansion = ampmPattern.empty() ? std::string_view("%I:%M:%S %p") : ampmPattern;
            break;
        case '%':
            addLiteral("%");
            continue;
        case 'n':
            addLiteral("\n");
            continue;
        case 't':
            addLiteral("\t");
            continue;
        default:
            break;
        }
        if (!expansion.empty()) {
            if (depth < 4)
                for (auto& t : tokenize(expansion, ampmPattern, depth + 1)) {
                    if (t.field)
                        tokens.push_back(std::move(t));
                    else
                        addLiteral(t.text);
                }
            continue;
        }
        tokens.push_back(PatternToken{true, c, noPad, {}});
    }
    return tokens;
}

bool hasDigit(std::string_view s) {
    for (char c : s)
        if (c >= '0' && c <= '9')
            return true;
    return false;
}

void applyDatePattern(LocaleFormats& f, std::string_view pattern) {
    const auto tokens = tokenize(pattern, {});
    std::vector<const PatternToken*> fields;
    std::vector<std::string> literals; // literal before each field, then the one after the last
    std::string pending;
    for (const auto& t : tokens) {
        if (!t.field) {
            pending += t.text;
            continue;
        }
        if (std::string_view("demyY").find(t.conversion) == std::string_view::npos)
            return; // month names, weekdays and the like: keep the defaults
        fields.push_back(&t);
        literals.push_back(pending);
        pending.clear();
    }
    literals.push_back(pending);
    if (fields.size() != 3)
        return;

    auto kind = [](char c) { return c == 'd' || c == 'e' ? 'd' : c == 'm' ? 'm' : 'y'; };
    std::string order;
    for (const auto* t : fields)
        order += kind(t->conversion);
    if (order == "mdy")
        f.dateOrder = DateOrder::MDY;
    else if (order == "dmy")
        f.dateOrder = DateOrder::DMY;
    else if (order == "ymd")
        f.dateOrder = DateOrder::YMD;
    else
        return;

    for (const auto* t : fields) {
        if (kind(t->conversion) == 'd')
            f.dayLeadingZero = t->conversion == 'd' && !t->noPad;
        else if (kind(t->conversion) == 'm')
            f.monthLeadingZero = !t->noPad;
    }

    // One separator between all three fields and nothing around them; otherwise (patterns with
    // words, as some Asian locales use) a plain separator that reads back without doubt.
    const bool uniform = literals[1] == literals[2] && !literals[1].empty() &&
                         trimControl(literals[0]).empty() && trimControl(literals[3]).empty() &&
                         !hasDigit(literals[1]);
    if (uniform)
        f.dateSeparator = literals[1];
    else
        f.dateSeparator = std::string(f.dateOrder == DateOrder::YMD ? "-" : "/");
}

void applyTimePattern(LocaleFormats& f, std::string_view pattern, std::string_view ampmPattern) {
    const auto tokens = tokenize(pattern, ampmPattern);
    int hourAt = -1;
    int minuteAt = -1;
    int designatorAt = -1;
    for (int i = 0; i < static_cast<int>(tokens.size()); ++i) {
        const auto& t = tokens[static_cast<std::size_t>(i)];
        if (!t.field)
            continue;
        switch (t.conversion) {
        case 'H':
        case 'k':
        case 'I':
        case 'l':
            if (hourAt < 0) {
                hourAt = i;
                f.twelveHour = t.conversion == 'I' || t.conversion == 'l';
                f.hourLeadingZero = (t.conversion == 'H' || t.conversion == 'I') && !t.noPad;
            }
            break;
        case 'M':
            if (minuteAt < 0)
                minuteAt = i;
            break;
        case 'p':
        case 'P':
            if (designatorAt < 0)
                designatorAt = i;
            if (t.conversion == 'P') {
                f.amDesignator = lowerAscii(f.amDesignator);
                f.pmDesignator = lowerAscii(f.pmDesignator);
            }
            break;
        default:
            break;
        }
    }
    if (hourAt < 0)
        return;
    f.designatorFirst = designatorAt >= 0 && designatorAt < hourAt;
    std::string separator;
    if (minuteAt == hourAt + 2 && !tokens[static_cast<std::size_t>(hourAt + 1)].field)
        separator = tokens[static_cast<std::size_t>(hourAt + 1)].text;
    f.timeSeparator =
        separator.empty() || hasDigit(separator) || trimControl(separator) != separator
            ? std::string(":")
            : separator;
}

// ---- Writing --------------------------------------------------------------------------------

void appendNumber(std::string& out, long long value, int minDigits) {
    if (value < 0) {
        out += '-';
        value = -value;
    }
    char digits[24];
    const auto size = static_cast<int>(
        std::to_chars(digits, digits + sizeof digits, static_cast<unsigned long long>(value)).ptr -
        digits);
    if (size < minDigits)
        out.append(static_cast<std::size_t>(minDigits - size), '0');
    out.append(digits, static_cast<std::size_t>(size));
}

// ---- Reading --------------------------------------------------------------------------------

struct Cursor {
    std::string_view s;
    std::size_t pos = 0;

    bool atEnd() const { return pos >= s.size(); }
    bool take(std::string_view lit) {
        if (lit.empty() || s.substr(pos, lit.size()) != lit)
            return false;
        pos += lit.size();
        return true;
    }
    bool takeIgnoreCase(std::string_view lit) {
        if (lit.empty() || s.size() - pos < lit.size() ||
            !equalsIgnoreAsciiCase(s.substr(pos, lit.size()), lit))
            return false;
        pos += lit.size();
        return true;
    }
    // Blanks, tabs and the no-break spaces some locales put before a designator.
    bool skipBlanks() {
        const std::size_t start = pos;
        for (;;) {
            if (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
                ++pos;
            else if (!take("\xC2\xA0") && !take("\xE2\x80\xAF"))
                break;
        }
        return pos != start;
    }
    // A run of digits of at most maxLen (a longer run is no number here); its length in `len`.
    std::optional<int> number(std::size_t maxLen, std::size_t* len = nullptr) {
        const std::size_t start = pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
            ++pos;
        const std::size_t n = pos - start;
        if (n == 0 || n > maxLen) {
            pos = start;
            return std::nullopt;
        }
        int value = 0;
        for (std::size_t k = start; k < pos; ++k)
            value = value * 10 + (s[k] - '0');
        if (len)
            *len = n;
        return value;
    }
};

} // namespace

LocaleFormats LocaleFormats::fromPatterns(std::string_view dateFormat, std::string_view timeFormat,
                                          std::string_view timeFormatAmPm, std::string_view am,
                                          std::string_view pm, std::string_view radix,
                                          int century) {
    LocaleFormats f;
    f.dayLeadingZero = false;
    f.monthLeadingZero = false;
    if (!am.empty() && !pm.empty()) {
        f.amDesignator = am;
        f.pmDesignator = pm;
    }
    if (!dateFormat.empty())
        applyDatePattern(f, dateFormat);
    if (!timeFormat.empty())
        applyTimePattern(f, timeFormat, timeFormatAmPm);
    if (!radix.empty())
        f.decimalSeparator = radix;
    f.twoDigitYearCentury = century;
    return f;
}

LocaleFormats LocaleFormats::fromCLocale() {
    auto info = [](nl_item item) -> std::string_view {
        const char* s = nl_langinfo(item);
        return s ? s : "";
    };
    int century = 2000;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        century = (local.tm_year + 1900) / 100 * 100;
    // Copies: nl_langinfo's buffers may be reused by the next call.
    const std::string date(info(D_FMT));
    const std::string time(info(T_FMT));
    const std::string ampm(info(T_FMT_AMPM));
    const std::string am(info(AM_STR));
    const std::string pm(info(PM_STR));
    const std::string radix(info(RADIXCHAR));
    return fromPatterns(date, time, ampm, am, pm, radix, century);
}

LocaleFormats LocaleFormats::usLike() {
    return LocaleFormats{.dateOrder = DateOrder::MDY,
                         .dateSeparator = "/",
                         .dayLeadingZero = false,
                         .monthLeadingZero = false,
                         .twelveHour = true,
                         .hourLeadingZero = false,
                         .timeSeparator = ":",
                         .amDesignator = "AM",
                         .pmDesignator = "PM",
                         .designatorFirst = false,
                         .decimalSeparator = "."};
}

LocaleFormats LocaleFormats::germanLike() {
    return LocaleFormats{.dateOrder = DateOrder::DMY,
                         .dateSeparator = ".",
                         .dayLeadingZero = true,
                         .monthLeadingZero = true,
                         .twelveHour = false,
                         .hourLeadingZero = true,
                         .timeSeparator = ":",
                         .amDesignator = "AM",
                         .pmDesignator = "PM",
                         .designatorFirst = false,
                         .decimalSeparator = ","};
}

std::string LocaleFormats::formatDate(LocalTime t) const {
    const DateTimeParts p = decodeDateTime(t);
    // Built in one string: a save formats thousands of note days.
    const auto day = [&](std::string& out) { appendNumber(out, p.day, dayLeadingZero ? 2 : 1); };
    const auto month = [&](std::string& out) {
        appendNumber(out, p.month, monthLeadingZero ? 2 : 1);
    };
    const auto year = [&](std::string& out) { appendNumber(out, p.year, 4); };
    std::string out;
    out.reserve(10 + 2 * dateSeparator.size());
    const auto put = [&](const auto& first, const auto& second, const auto& third) {
        first(out);
        out += dateSeparator;
        second(out);
        out += dateSeparator;
        third(out);
    };
    switch (dateOrder) {
    case DateOrder::DMY:
        put(day, month, year);
        return out;
    case DateOrder::YMD:
        put(year, month, day);
        return out;
    case DateOrder::MDY:
        break;
    }
    put(month, day, year);
    return out;
}

namespace {

std::string formatTime(const LocaleFormats& f, LocalTime t, bool withSeconds) {
    const DateTimeParts p = decodeDateTime(t);
    int hour = p.hour;
    if (f.twelveHour) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    std::string out;
    appendNumber(out, hour, f.hourLeadingZero ? 2 : 1);
    out += f.timeSeparator;
    appendNumber(out, p.minute, 2);
    if (withSeconds) {
        out += f.timeSeparator;
        appendNumber(out, p.second, 2);
    }
    if (f.twelveHour) {
        const std::string& designator = p.hour < 12 ? f.amDesignator : f.pmDesignator;
        if (f.designatorFirst)
            out = designator + " " + out;
        else
            out += " " + designator;
    }
    return out;
}

// 1 = am, 2 = pm, 0 = none; the longer candidate wins so "AM" cannot eat part of "AMX".
int takeDesignator(const LocaleFormats& f, Cursor& c) {
    struct Candidate {
        std::string_view text;
        int kind;
    };
    std::array<Candidate, 4> candidates{
        {{f.amDesignator, 1}, {f.pmDesignator, 2}, {"AM", 1}, {"PM", 2}}};
    int best = 0;
    std::size_t bestLen = 0;
    for (const auto& cand : candidates) {
        Cursor probe = c;
        if (cand.text.size() > bestLen && probe.takeIgnoreCase(cand.text)) {
            best = cand.kind;
            bestLen = cand.text.size();
        }
    }
    c.pos += bestLen;
    return best;
}

std::optional<Milliseconds> parseTimeAt(const LocaleFormats& f, Cursor& c) {
    const std::size_t start = c.pos;
    auto fail = [&]() -> std::optional<Milliseconds> {
        c.pos = start;
        return std::nullopt;
    };
    auto takeSeparator = [&] { return c.take(f.timeSeparator) || c.take(":"); };

    int designator = takeDesignator(f, c);
    if (designator)
        c.skipBlanks();
    const auto hour = c.number(2);
    if (!hour)
        return fail();
    int minute = 0;
    int second = 0;
    if (takeSeparator()) {
        const auto m = c.number(2);
        if (!m)
            return fail();
        minute = *m;
        if (takeSeparator()) {
            const auto s = c.number(2);
            if (!s)
                return fail();
            second = *s;
        }
    }
    if (!designator) {
        Cursor probe = c;
        probe.skipBlanks();
        designator = takeDesignator(f, probe);
        if (designator)
            c = probe;
    }
    int h = *hour;
    if (designator) {
        if (h > 12)
            return fail();
        if (designator == 1 && h == 12)
            h = 0;
        else if (designator == 2 && h < 12)
            h += 12;
    }
    const auto time = encodeTime(h, minute, second, 0);
    if (!time)
        return fail();
    return time;
}

std::optional<Day> parseDateAt(const LocaleFormats& f, Cursor& c) {
    const std::size_t start = c.pos;
    auto fail = [&]() -> std::optional<Day> {
        c.pos = start;
        return std::nullopt;
    };
    const bool yearFirst = f.dateOrder == DateOrder::YMD;
    std::size_t lengths[3] = {};
    int values[3] = {};

    const auto first = c.number(yearFirst ? 4 : 2, &lengths[0]);
    if (!first)
        return fail();
    values[0] = *first;

    // The locale's own separator, and leniently "/", "-" or "." unless one of them separates the
    // parts of a time, where a time could then be taken for a date.
    std::string separator;
    if (c.take(f.dateSeparator)) {
        separator = f.dateSeparator;
    } else {
        for (std::string_view alt : {"/", "-", "."}) {
            if (alt != f.timeSeparator && c.take(alt)) {
                separator = alt;
                break;
            }
        }
    }
    if (separator.empty())
        return fail();
    const auto second = c.number(2, &lengths[1]);
    if (!second || !c.take(separator))
        return fail();
    values[1] = *second;
    const auto third = c.number(yearFirst ? 2 : 4, &lengths[2]);
    if (!third)
        return fail();
    values[2] = *third;

    int year;
    int month;
    int day;
    std::size_t yearLength;
    switch (f.dateOrder) {
    case DateOrder::DMY:
        day = values[0], month = values[1], year = values[2], yearLength = lengths[2];
        break;
    case DateOrder::YMD:
        year = values[0], month = values[1], day = values[2], yearLength = lengths[0];
        break;
    case DateOrder::MDY:
    default:
        month = values[0], day = values[1], year = values[2], yearLength = lengths[2];
        break;
    }
    if (yearLength <= 2)
        year += f.twoDigitYearCentury;
    const auto date = encodeDate(year, month, day);
    if (!date)
        return fail();
    return date;
}

} // namespace

std::string LocaleFormats::formatShortTime(LocalTime t) const {
    return formatTime(*this, t, false);
}

std::string LocaleFormats::formatLongTime(LocalTime t) const {
    return formatTime(*this, t, true);
}

std::string LocaleFormats::formatDateTime(LocalTime t) const {
    const DateTimeParts p = decodeDateTime(t);
    std::string out = formatDate(t);
    if (p.hour != 0 || p.minute != 0 || p.second != 0) {
        out += ' ';
        out += formatLongTime(t);
    }
    return out;
}

std::optional<Day> LocaleFormats::parseDate(std::string_view text) const {
    Cursor c{trimControl(text)};
    const auto date = parseDateAt(*this, c);
    if (!date || !c.atEnd())
        return std::nullopt;
    return date;
}

std::optional<LocalTime> LocaleFormats::parseDateTime(std::string_view text) const {
    const std::string_view trimmed = trimControl(text);
    {
        Cursor c{trimmed};
        if (const auto date = parseDateAt(*this, c)) {
            if (c.atEnd())
                return LocalTime{*date};
            if (c.skipBlanks()) {
                const auto time = parseTimeAt(*this, c);
                if (time && c.atEnd())
                    return LocalTime{*date} + *time;
            }
        }
    }
    Cursor c{trimmed};
    const auto time = parseTimeAt(*this, c);
    if (!time || !c.atEnd())
        return std::nullopt;
    return kTimeZero + *time;
}

} // namespace pellory
