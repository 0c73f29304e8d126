/*
 * Turns the C library's strftime-style date and time patterns, or an ICU date pattern, into a
 * LocaleFormats record of field order, separator texts, leading zeros and designators, then uses
 * that record to write dates and times and to read them back. tokenize splits a pattern into
 * fields and literals and expands the composite conversions. applyDatePattern,
 * applyCldrDatePattern and applyTimePattern accept only shapes the record can express and
 * otherwise leave what `f` already holds. The factories store designators, radix and century
 * first, then the date, then the time, and takeCldrDate replaces only a fallback date. Parsing
 * walks a Cursor that backtracks by copying itself, and the read helpers put the position back
 * when they fail.
 */
#include "model/locale_formats.h"

#include "model/designators.h"
#include "model/text.h"

#include <array>
#include <charconv>
#include <ctime>
#include <langinfo.h>
#include <vector>

namespace pellory {

namespace {

// ---- Reading the C library's patterns -------------------------------------------------------

enum class Pad { Zero, None };

// One piece of a tokenized pattern: a field when `field` is set, described by conversion, modifier
// and pad, or else a literal whose text gathers consecutive literal characters.
struct PatternToken {
    bool field = false;
    char conversion = 0; // for a field
    char modifier = 0;   // 'E' or 'O' (an era or the locale's own digits)
    Pad pad = Pad::Zero; // for d, m, H and I; '-' and '_' (and %e, %k, %l) give none
    std::string text;    // for a literal
};

// Walks the pattern once, merging adjacent literals into one token and turning each % conversion
// into a field; a width and the '^' and '#' flags are skipped. %D, %F, %T, %R and %r are expanded
// by recursing on their fixed text (for %r the locale's 12-hour pattern when one is given), and
// `depth` caps the recursion at four levels, so a %r that contains %r cannot recurse without end.
std::vector<PatternToken> tokenize(std::string_view pattern, std::string_view ampmPattern,
                                   int depth = 0) {
    std::vector<PatternToken> tokens;
    auto addLiteral = [&](std::string_view s) {
        // A literal at the start or after a field opens a new token; otherwise it extends the
        // previous literal, so no two literal tokens sit side by side.
        if (tokens.empty() || tokens.back().field)
            tokens.push_back(PatternToken{});
        tokens.back().text += s;
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A lone '%' at the very end is kept as literal text rather than dropped.
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            addLiteral(pattern.substr(i, 1));
            continue;
        }
        ++i;
        std::optional<Pad> flag;
        while (i < pattern.size() &&
               std::string_view("-_0^#").find(pattern[i]) != std::string_view::npos) {
            // When flags repeat, the last pad flag wins: "%_0d" ends with Zero, while '^' and '#'
            // are passed over without effect.
            if (pattern[i] == '-' || pattern[i] == '_')
                flag = Pad::None;
            else if (pattern[i] == '0')
                flag = Pad::Zero;
            ++i;
        }
        // A field width such as the 2 in %2d is skipped; only the pad flag decides leading zeros.
        while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9')
            ++i;
        char modifier = 0;
        if (i < pattern.size() && (pattern[i] == 'E' || pattern[i] == 'O'))
            modifier = pattern[i++];
        // A pattern cut off after its flags or modifier ends the scan, and the incomplete
        // conversion is dropped.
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
            // Past four nested expansions the expansion's text is skipped entirely.
            if (depth < 4)
                for (auto& t : tokenize(expansion, ampmPattern, depth + 1)) {
                    // Fields from the expansion are moved in as they are, while its literals go
                    // through addLiteral so they merge with the text around them: "at %R" yields
                    // "at ", H, ":", M.
                    if (t.field)
                        tokens.push_back(std::move(t));
                    else
                        addLiteral(t.text);
                }
            continue;
        }
        // %e, %k and %l pad with a blank, which a date in a line of text drops.
        const Pad pad = flag.value_or(c == 'e' || c == 'k' || c == 'l' ? Pad::None : Pad::Zero);
        tokens.push_back(PatternToken{true, c, modifier, pad, {}});
    }
    return tokens;
}

// True for any ASCII digit; a separator holding one would run into the numbers beside it, so such
// texts are rejected.
bool hasDigit(std::string_view s) {
    for (char c : s)
        if (c >= '0' && c <= '9')
            return true;
    return false;
}

// Drops the leading characters isControlOrBlank accepts; an input made only of them comes back
// empty.
std::string_view trimBlanksStart(std::string_view s) {
    while (!s.empty() && isControlOrBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

// Day, month and year once each, in one of the orders the model holds, with a text between
// them that keeps the numbers apart: the order, the texts and the leading zeros go into `f`,
// which is left as it was when the fields do not fit.
bool applyDateFields(LocaleFormats& f, const std::string& order,
                     const std::array<std::string, 4>& texts, bool dayZero, bool monthZero) {
    DateOrder dateOrder;
    if (order == "mdy")
        dateOrder = DateOrder::MDY;
    else if (order == "dmy")
        dateOrder = DateOrder::DMY;
    else if (order == "ymd")
        dateOrder = DateOrder::YMD;
    else if (order == "ydm")
        dateOrder = DateOrder::YDM;
    else
        return false;
    // Each of the four texts must be free of digits and the two inner ones must also be non-empty,
    // otherwise two numbers would run together when written and could not be split apart when
    // read.
    for (const std::string& text : texts)
        if (hasDigit(text))
            return false;
    if (texts[1].empty() || texts[2].empty())
        return false;
    f.dateOrder = dateOrder;
    // Only the outer edges are trimmed, the start of the first text by trimBlanksStart and the end
    // of the last by trimControlEnd; the inner texts are stored exactly as read.
    f.dateTexts = {std::string(trimBlanksStart(texts[0])), texts[1], texts[2],
                   std::string(trimControlEnd(texts[3]))};
    f.dayLeadingZero = dayZero;
    f.monthLeadingZero = monthZero;
    return true;
}

// A numeric date pattern (no names, no era, no digits of the locale's own) sets the date.
bool applyDatePattern(LocaleFormats& f, std::string_view pattern) {
    // Tokenized without an AM/PM pattern; a %r here would still bring in an hour field and fail
    // the switch below.
    const auto tokens = tokenize(pattern, {});
    std::string order;
    std::array<std::string, 4> texts;
    bool dayZero = false;
    bool monthZero = false;
    for (const auto& t : tokens) {
        if (!t.field) {
            if (order.size() > 3)
                return false;
            // Literal text goes into the slot for the number of fields seen so far: text before
            // the first field into texts[0], after the third into texts[3].
            texts[order.size()] += t.text;
            continue;
        }
        // An E or O modifier, or a fourth field, rejects the whole pattern; %e counts as a day and
        // both %y and %Y as the year, whose digit count is not recorded.
        if (t.modifier || order.size() >= 3)
            return false;
        switch (t.conversion) {
        case 'd':
        case 'e':
            order += 'd';
            // For %d this is true unless a '-' or '_' flag was given; for %e it is false unless a
            // '0' flag was given.
            dayZero = t.pad == Pad::Zero;
            break;
        case 'm':
            order += 'm';
            monthZero = t.pad == Pad::Zero;
            break;
        case 'y':
        case 'Y':
            order += 'y';
            break;
        default:
            return false; // month names, weekdays and the like
        }
    }
    // Worked: "%d.%m.%Y" gives order "dmy", texts "", ".", ".", "" and leading zeros for both day
    // and month.
    return applyDateFields(f, order, texts, dayZero, monthZero);
}

// The time pattern's fields in order: [designator] hour, minutes [, seconds] [designator], with
// the texts around them; a time zone is left out with the blanks before it.
void applyTimePattern(LocaleFormats& f, std::string_view pattern, std::string_view ampmPattern) {
    std::vector<PatternToken> tokens;
    // A first pass drops %Z and %z fields together with whatever trimControlEnd removes from the
    // text before them, then merges literals that have become adjacent.
    for (auto& t : tokenize(pattern, ampmPattern)) {
        if (t.field && (t.conversion == 'Z' || t.conversion == 'z')) {
            if (!tokens.empty() && !tokens.back().field)
                tokens.back().text = std::string(trimControlEnd(tokens.back().text));
            continue;
        }
        // A literal following a literal, possible once a zone is removed, is appended to it so
        // each gap between fields stays one token.
        if (!t.field && !tokens.empty() && !tokens.back().field)
            tokens.back().text += t.text;
        else
            tokens.push_back(std::move(t));
    }
    std::string kinds;                 // h, m, s and p, in order
    std::array<std::string, 6> before; // the text before each field, then the one after the last
    // Points into `tokens`, which is not changed after the first loop, so the pointer stays valid
    // until the function returns.
    const PatternToken* hour = nullptr;
    bool lowerDesignators = false;
    for (const auto& t : tokens) {
        if (!t.field) {
            // Six slots hold at most five fields plus the trailing text; a longer pattern is
            // abandoned, and `f` keeps the time fields it already had.
            if (kinds.size() >= before.size())
                return;
            before[kinds.size()] += t.text;
            continue;
        }
        switch (t.conversion) {
        case 'H':
        case 'k':
        case 'I':
        case 'l':
            kinds += 'h';
            hour = &t;
            break;
        case 'M':
            kinds += 'm';
            break;
        case 'S':
            kinds += 's';
            break;
        case 'p':
        case 'P':
            kinds += 'p';
            // %P asks for lower-case designators; when several designators appear, the last one
            // decides.
            lowerDesignators = t.conversion == 'P';
            break;
        default:
            return; // anything else: keep what we have
        }
        if (kinds.size() >= before.size())
            return;
    }
    // A designator is stripped from either end to leave the core, which must be exactly
    // hour-minute or hour-minute-second. A designator at both ends or in the middle fails, and so
    // does a lone "p", whose core is empty. Worked: kinds "hmsp" gives first false, last true,
    // offset 0 and core "hms".
    const bool first = kinds.starts_with('p');
    const bool last = kinds.size() > 1 && kinds.ends_with('p');
    const std::size_t offset = first ? 1 : 0;
    const std::string core = kinds.substr(offset, kinds.size() - offset - (last ? 1 : 0));
    if ((core != "hms" && core != "hm") || (first && last) || !hour)
        return;
    const bool twelve = hour->conversion == 'I' || hour->conversion == 'l';

    // The texts before the hour and after the last field of the time itself; a designator's
    // blanks on its side of them are its gap.
    std::string gap = " ";
    // before[offset] is the text ahead of the hour, and before[offset + core.size()] is the text
    // after the last time field, which holds any blanks before a trailing designator.
    std::string_view prefix = before[offset];
    std::string_view suffix = before[offset + core.size()];
    // For a leading designator the blanks that trimBlanksStart removes from the prefix become the
    // gap; for a trailing one, the part of the suffix that trimControlEnd removes does. With
    // neither, the gap is not used.
    if (first) {
        const std::string_view rest = trimBlanksStart(prefix);
        gap = std::string(prefix.substr(0, prefix.size() - rest.size()));
        prefix = rest;
    } else if (last) {
        const std::string_view rest = trimControlEnd(suffix);
        gap = std::string(suffix.substr(rest.size()));
        suffix = rest;
    }
    // Worked: "%H.%M" has kinds "hm", core "hm" and afterHour "."; with no seconds afterMinutes is
    // also ".", so a long time is written as 13.05.00.
    const std::string& afterHour = before[offset + 1];
    // Without seconds in the pattern they follow the minutes as the minutes follow the hour.
    const std::string afterMinutes = core == "hms" ? before[offset + 2] : afterHour;
    // Every text between numbers must be non-empty and free of digits, and the outer texts free of
    // digits; nothing has been written to `f` yet, so failing here leaves it exactly as it was.
    if (afterHour.empty() || hasDigit(afterHour) || afterMinutes.empty() ||
        hasDigit(afterMinutes) || hasDigit(prefix) || hasDigit(suffix))
        return;

    f.twelveHour = twelve;
    f.hourLeadingZero = hour->pad == Pad::Zero;
    f.timeTexts = {std::string(trimBlanksStart(prefix)), afterHour, afterMinutes,
                   std::string(trimControlEnd(suffix))};
    f.designatorFirst = twelve && first;
    f.designatorGap = twelve && (first || last) ? gap : std::string(" ");
    // This lower-cases the designators applyNumbers already stored, so it depends on that call
    // coming first, as it does in fromPatterns.
    if (lowerDesignators) {
        f.amDesignator = lowerAscii(f.amDesignator);
        f.pmDesignator = lowerAscii(f.pmDesignator);
    }
}

// ---- Writing --------------------------------------------------------------------------------

void appendNumber(std::string& out, long long value, int minDigits) {
    // Writes the sign first, then pads the magnitude with zeros up to minDigits: 7 with 2 gives
    // "07", -7 gives "-07", and 123 with 2 stays "123".
    if (value < 0) {
        out += '-';
        value = -value;
    }
    // 24 bytes hold the 20 digits of the largest unsigned long long.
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
    // The text being read and the position in it; copying a Cursor saves a position, and assigning
    // the copy back commits what it consumed.
    std::string_view s;
    std::size_t pos = 0;

    bool atEnd() const { return pos >= s.size(); }
    // Consumes `lit` only on an exact match at the position; an empty literal never matches, so no
    // caller succeeds by taking nothing.
    bool take(std::string_view lit) {
        if (lit.empty() || s.substr(pos, lit.size()) != lit)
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
    // A text of the pattern, with its blanks optional; a text of blanks alone needs one. An
    // empty text takes nothing.
    bool takeText(std::string_view text) {
        if (text.empty())
            return true;
        // Works on a copy, so a failed match leaves the position unchanged; a text made only of
        // blanks requires at least one blank or no-break space in the input.
        Cursor probe = *this;
        const bool blanks = probe.skipBlanks();
        const std::string_view core = trimControl(text);
        if (core.empty() ? !blanks : !probe.take(core))
            return false;
        // Blanks after the core are skipped only when the pattern's text itself ends with one;
        // otherwise they stay for the next step, such as the blanks before a designator.
        if (!core.empty() && isControlOrBlank(text.back()))
            probe.skipBlanks();
        *this = probe;
        return true;
    }
    // A run of digits of at most maxLen (a longer run is no number here); its length in `len`.
    std::optional<int> number(std::size_t maxLen, std::size_t* len = nullptr) {
        // Restores the position on failure. "123" with maxLen 2 fails as a whole rather than
        // reading 12, and the callers here pass at most 4, so the value fits an int.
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

// True when the text after the seconds is not emptied by trimControl, meaning the seconds carry a
// unit; a short time then writes the minutes' unit, and parsing accepts that unit as an ending.
bool unitStyle(const LocaleFormats& f) {
    return !trimControl(f.timeTexts[3]).empty();
}

// A null name from setlocale becomes "C".
std::string localeNameOf(const char* name) {
    return name ? std::string(name) : std::string("C");
}

// Designators are replaced only as a pair, so a locale giving just one keeps both defaults; an
// empty radix keeps the current separator; the century is always stored.
void applyNumbers(LocaleFormats& f, std::string_view am, std::string_view pm,
                  std::string_view radix, int century) {
    if (!am.empty() && !pm.empty()) {
        f.amDesignator = am;
        f.pmDesignator = pm;
    }
    if (!radix.empty())
        f.decimalSeparator = radix;
    f.twoDigitYearCentury = century;
}

// Rounds the local year down to a multiple of 100 for reading short years, and gives 2000 when
// localtime_r fails.
int currentCentury() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        return (local.tm_year + 1900) / 100 * 100;
    return 2000;
}

} // namespace

// Reads ICU's pattern syntax rather than strftime's: a letter repeats to set its width, quotes
// enclose literals, and any other character is literal text. "d" or "dd", "M" or "MM" and any run
// of "y" are accepted, the doubled forms meaning leading zeros; three or more M, or any other
// letter, rejects the pattern. Worked: "dd.MM.y" gives "dmy" with both zeros.
bool applyCldrDatePattern(LocaleFormats& f, std::string_view icuPattern) {
    std::string order;
    std::array<std::string, 4> texts;
    bool dayZero = false;
    bool monthZero = false;
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    for (std::size_t i = 0; i < icuPattern.size();) {
        const char c = icuPattern[i];
        if (c == '\'') {
            // '' is one apostrophe, inside a quoted literal or out of it.
            if (i + 1 < icuPattern.size() && icuPattern[i + 1] == '\'') {
                texts[order.size()] += '\'';
                i += 2;
                continue;
            }
            // Inside quotes everything up to the closing quote is literal, with '' kept as one
            // apostrophe; an unclosed quote takes the rest of the pattern.
            for (++i; i < icuPattern.size(); ++i) {
                if (icuPattern[i] == '\'') {
                    if (i + 1 < icuPattern.size() && icuPattern[i + 1] == '\'') {
                        texts[order.size()] += '\'';
                        ++i;
                        continue;
                    }
                    break;
                }
                texts[order.size()] += icuPattern[i];
            }
            // Steps past the closing quote, or past the end when there was none.
            ++i;
            continue;
        }
        if (!isLetter(c)) {
            texts[order.size()] += c; // separators and marks (U+200F and the like) alike
            ++i;
            continue;
        }
        // A run of one repeated letter is a single field, and its length picks the form, so "MMM"
        // is rejected while "y" and "yyyy" mean the same year.
        std::size_t run = 1;
        while (i + run < icuPattern.size() && icuPattern[i + run] == c)
            ++run;
        i += run;
        // A fourth field fails before its letter is even looked at.
        if (order.size() >= 3)
            return false;
        if (c == 'd' && run <= 2) {
            order += 'd';
            dayZero = run == 2;
        } else if (c == 'M' && run <= 2) {
            order += 'm';
            monthZero = run == 2;
        } else if (c == 'y') {
            order += 'y'; // always written with four digits
        } else {
            return false; // a month's name, an era, a weekday
        }
    }
    return applyDateFields(f, order, texts, dayZero, monthZero);
}

// Numbers and designators go in first because applyTimePattern may lower-case the designators; the
// date either parses and is marked CLibrary or leaves the defaults marked Fallback, and an empty
// time pattern leaves the default time fields.
LocaleFormats LocaleFormats::fromPatterns(std::string_view dateFormat, std::string_view timeFormat,
                                          std::string_view timeFormatAmPm, std::string_view am,
                                          std::string_view pm, std::string_view radix,
                                          int century) {
    LocaleFormats f;
    applyNumbers(f, am, pm, radix, century);
    f.dateSource = applyDatePattern(f, dateFormat) ? DateSource::CLibrary : DateSource::Fallback;
    if (!timeFormat.empty())
        applyTimePattern(f, timeFormat, timeFormatAmPm);
    return f;
}

LocaleFormats LocaleFormats::fromCLocale() {
    auto info = [](nl_item item) -> std::string {
        // A null result becomes an empty string, which each apply step treats as absent.
        const char* s = nl_langinfo(item);
        return s ? s : "";
    };
    // Copies: nl_langinfo's buffers may be reused by the next call.
    const std::string date = info(D_FMT), time = info(T_FMT), ampm = info(T_FMT_AMPM);
    const std::string am = info(AM_STR), pm = info(PM_STR), radix = info(RADIXCHAR);
    LocaleFormats f = fromPatterns(date, time, ampm, am, pm, radix, currentCentury());
    // ICU's own default locale reads other variables: the name goes to it explicitly.
    f.localeName = localeNameOf(std::setlocale(LC_TIME, nullptr));
    return f;
}

// Does nothing unless the date is still the fallback, so a second call or a CLibrary date is left
// alone; when no CLDR pattern exists or it is not numeric, dateSource stays Fallback and the
// M/d/yyyy defaults remain.
void LocaleFormats::takeCldrDate() {
    if (dateSource != DateSource::Fallback)
        return;
    if (const auto pattern = cldrNumericDatePattern(localeName);
        pattern && applyCldrDatePattern(*this, *pattern))
        dateSource = DateSource::Cldr;
}

// The same reading as fromCLocale, but through nl_langinfo_l on the given locale object, with the
// name taken from the argument rather than from setlocale, and with the CLDR step run at once.
LocaleFormats LocaleFormats::fromLocale(locale_t locale, std::string_view timeLocaleName) {
    auto info = [locale](nl_item item) -> std::string {
        const char* s = nl_langinfo_l(item, locale);
        return s ? s : "";
    };
    const std::string date = info(D_FMT), time = info(T_FMT), ampm = info(T_FMT_AMPM);
    const std::string am = info(AM_STR), pm = info(PM_STR), radix = info(RADIXCHAR);
    LocaleFormats f = fromPatterns(date, time, ampm, am, pm, radix, currentCentury());
    f.localeName = timeLocaleName;
    f.takeCldrDate();
    return f;
}

// Sets every format field explicitly; twoDigitYearCentury, localeName and dateSource keep their
// defaults of 2000, empty and Given.
LocaleFormats LocaleFormats::usLike() {
    LocaleFormats f;
    f.dateOrder = DateOrder::MDY;
    f.dateTexts = {"", "/", "/", ""};
    f.dayLeadingZero = f.monthLeadingZero = false;
    f.twelveHour = true;
    f.hourLeadingZero = false;
    f.timeTexts = {"", ":", ":", ""};
    f.amDesignator = "AM";
    f.pmDesignator = "PM";
    f.designatorFirst = false;
    f.designatorGap = " ";
    f.decimalSeparator = ".";
    return f;
}

// Starts from usLike, so the time texts, designators and gap carry over; with twelveHour off the
// designators are not written.
LocaleFormats LocaleFormats::germanLike() {
    LocaleFormats f = usLike();
    f.dateOrder = DateOrder::DMY;
    f.dateTexts = {"", ".", ".", ""};
    f.dayLeadingZero = f.monthLeadingZero = true;
    f.twelveHour = false;
    f.hourLeadingZero = true;
    f.decimalSeparator = ",";
    return f;
}

// Decodes once, then writes the three numbers through small lambdas in dateOrder, each preceded by
// its text and the last followed by the closing text; with leading zeros a day of 5 becomes "05",
// and the year is always padded to four digits.
std::string LocaleFormats::formatDate(LocalTime t) const {
    const DateTimeParts p = decodeDateTime(t);
    // Built in one string: a save formats thousands of note days.
    const auto day = [&](std::string& out) { appendNumber(out, p.day, dayLeadingZero ? 2 : 1); };
    const auto month = [&](std::string& out) {
        appendNumber(out, p.month, monthLeadingZero ? 2 : 1);
    };
    const auto year = [&](std::string& out) { appendNumber(out, p.year, 4); };
    std::string out;
    out.reserve(10 + dateTexts[0].size() + dateTexts[1].size() + dateTexts[2].size() +
                dateTexts[3].size());
    const auto put = [&](const auto& first, const auto& second, const auto& third) {
        out += dateTexts[0];
        first(out);
        out += dateTexts[1];
        second(out);
        out += dateTexts[2];
        third(out);
        out += dateTexts[3];
    };
    switch (dateOrder) {
    case DateOrder::DMY:
        put(day, month, year);
        return out;
    case DateOrder::YMD:
        put(year, month, day);
        return out;
    case DateOrder::YDM:
        put(year, day, month);
        return out;
    // MDY drops out of the switch to the shared call below, which also covers any value outside
    // the four enumerators.
    case DateOrder::MDY:
        break;
    }
    put(month, day, year);
    return out;
}

namespace {

// On a twelve-hour clock the hour maps onto 1 to 12 (0 to 12, 13 to 1), and the designator is
// chosen from the unmapped hour, AM below 12. Worked with usLike: 13:05:09 gives "1:05 PM" short
// and "1:05:09 PM" long.
std::string formatTime(const LocaleFormats& f, LocalTime t, bool withSeconds) {
    const DateTimeParts p = decodeDateTime(t);
    int hour = p.hour;
    if (f.twelveHour) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    const std::string& designator = p.hour < 12 ? f.amDesignator : f.pmDesignator;
    std::string out;
    if (f.twelveHour && f.designatorFirst)
        out += designator + f.designatorGap;
    out += f.timeTexts[0];
    appendNumber(out, hour, f.hourLeadingZero ? 2 : 1);
    out += f.timeTexts[1];
    appendNumber(out, p.minute, 2);
    if (withSeconds) {
        out += f.timeTexts[2];
        appendNumber(out, p.second, 2);
        out += f.timeTexts[3];
    } else if (unitStyle(f)) {
        // Without seconds, the text after the minutes is written only in unit style, so a
        // separator such as ":" is not left dangling after the minutes.
        out += trimControlEnd(f.timeTexts[2]);
    }
    if (f.twelveHour && !f.designatorFirst)
        out += f.designatorGap + designator;
    return out;
}

// 1 = am, 2 = pm, 0 = none.
int takeDesignator(const LocaleFormats& f, Cursor& c) {
    // Moves the cursor by the length matchDesignator reports and returns its kind unchanged.
    const DesignatorMatch match = matchDesignator(f, c.s.substr(c.pos));
    c.pos += match.length;
    return match.kind;
}

// Reads an optional leading designator, an optional prefix text, the hour, then optional minutes
// and seconds, and a trailing designator if none led; any failure restores the cursor to where it
// started. An hour alone, such as "9" or "9 PM", is accepted with zero minutes.
std::optional<Milliseconds> parseTimeAt(const LocaleFormats& f, Cursor& c) {
    const std::size_t start = c.pos;
    auto fail = [&]() -> std::optional<Milliseconds> {
        c.pos = start;
        return std::nullopt;
    };
    // The locale's text, or leniently ":".
    auto takeSeparator = [&](Cursor& at, std::string_view text) {
        // Accepting a plain colon as well lets "13:05" read in a locale whose separator is ".".
        return at.takeText(text) || at.take(":");
    };

    int designator = takeDesignator(f, c);
    if (designator)
        c.skipBlanks();
    {
        Cursor probe = c; // the text before the hour ("kl. ") may be left out
        if (!trimControl(f.timeTexts[0]).empty() && probe.takeText(f.timeTexts[0]))
            c = probe;
    }
    // At most two digits, so "130" is not read as an hour.
    const auto hour = c.number(2);
    if (!hour)
        return fail();
    int minute = 0;
    int second = 0;
    if (takeSeparator(c, f.timeTexts[1])) {
        const auto m = c.number(2);
        if (!m)
            return fail();
        minute = *m;
        Cursor probe = c;
        // Seconds are tried on a copy. A separator followed by digits commits the seconds, and
        // then the trailing text if it fits; in unit style, a separator with no digits after it
        // ends a short time; anything else after a separator fails the whole time.
        if (takeSeparator(probe, f.timeTexts[2])) {
            if (const auto s = probe.number(2)) {
                second = *s;
                c = probe;
                if (probe.takeText(trimControl(f.timeTexts[3])))
                    c = probe;
            } else if (unitStyle(f) && c.takeText(trimControl(f.timeTexts[2]))) {
                // a short time: the minutes' unit ends it
            } else {
                return fail();
            }
        }
    }
    // A designator after the time is looked for only when none came before it, and commits only if
    // found, so trailing blanks stay for the caller to reject.
    if (!designator) {
        Cursor probe = c;
        probe.skipBlanks();
        designator = takeDesignator(f, probe);
        if (designator)
            c = probe;
    }
    int h = *hour;
    // With a designator the hour must be 12 or less: 12 AM becomes 0, 1 to 11 PM gain 12, and 12
    // PM stays 12; without one the hour is read as on a 24-hour clock.
    if (designator) {
        if (h > 12)
            return fail();
        if (designator == 1 && h == 12)
            h = 0;
        else if (designator == 2 && h < 12)
            h += 12;
    }
    // A nullopt from encodeTime fails the parse and restores the cursor like any other mismatch.
    const auto time = encodeTime(h, minute, second, 0);
    if (!time)
        return fail();
    return time;
}

// Tries the locale's own texts first, then "/", "-" and "." as exact single separators, each
// attempt starting again from the same position. Numbers are read by position and only afterwards
// mapped to day, month and year through dateOrder.
std::optional<Day> parseDateAt(const LocaleFormats& f, Cursor& c) {
    const std::size_t start = c.pos;
    const bool yearFirst = f.dateOrder == DateOrder::YMD || f.dateOrder == DateOrder::YDM;
    std::size_t lengths[3] = {};
    int values[3] = {};

    // Three numbers with `first` and `second` between them.
    const auto numbers = [&](std::string_view first, std::string_view second, bool texts) {
        c.pos = start;
        if (texts) {
            Cursor probe = c; // the text before the first field may be left out
            if (!trimControl(f.dateTexts[0]).empty() && probe.takeText(f.dateTexts[0]))
                c = probe;
        }
        const auto take = [&](std::string_view text) {
            return texts ? c.takeText(text) : c.take(text);
        };
        // Year-first orders allow four digits, then two, then two; the others two, two, then four.
        // `lengths` records each digit count so a short year can be recognised.
        const auto a = c.number(yearFirst ? 4 : 2, &lengths[0]);
        if (!a || !take(first))
            return false;
        const auto b = c.number(2, &lengths[1]);
        if (!b || !take(second))
            return false;
        const auto d = c.number(yearFirst ? 2 : 4, &lengths[2]);
        if (!d)
            return false;
        values[0] = *a, values[1] = *b, values[2] = *d;
        if (texts) {
            Cursor probe = c; // and so may the text after the last one
            if (probe.takeText(trimControl(f.dateTexts[3])))
                c = probe;
        }
        return true;
    };
    // The locale's own texts, or leniently "/", "-" or "." twice, unless one of them separates
    // the parts of a time, where a time could then be taken for a date.
    bool read = numbers(f.dateTexts[1], f.dateTexts[2], true);
    const std::string_view timeSeparator = trimControl(f.timeTexts[1]);
    // A fallback separator equal to the time separator is skipped; with "." between hours and
    // minutes, "12.30.45" is therefore not read as a date.
    for (std::string_view alt : {"/", "-", "."})
        if (!read && alt != timeSeparator)
            read = numbers(alt, alt, false);
    if (!read) {
        c.pos = start;
        return std::nullopt;
    }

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
    case DateOrder::YDM:
        year = values[0], day = values[1], month = values[2], yearLength = lengths[0];
        break;
    case DateOrder::MDY:
    default:
        month = values[0], day = values[1], year = values[2], yearLength = lengths[2];
        break;
    }
    // A year written with one or two digits gets the century added: with century C, "24" becomes C
    // + 24, while "0024" stays 24.
    if (yearLength <= 2)
        year += f.twoDigitYearCentury;
    // A nullopt from encodeDate also restores the cursor.
    const auto date = encodeDate(year, month, day);
    if (!date) {
        c.pos = start;
        return std::nullopt;
    }
    return date;
}

} // namespace

std::string LocaleFormats::formatShortTime(LocalTime t) const {
    return formatTime(*this, t, false);
}

std::string LocaleFormats::formatLongTime(LocalTime t) const {
    return formatTime(*this, t, true);
}

// A time of exactly midnight writes the date alone, which parseDateTime reads back as that date at
// midnight; any other time adds one blank and the long time.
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
    // Surrounding text is trimmed first; the date must then use up everything that remains, so
    // trailing words make it fail.
    Cursor c{trimControl(text)};
    const auto date = parseDateAt(*this, c);
    if (!date || !c.atEnd())
        return std::nullopt;
    return date;
}

// Tries a date, optionally followed by a time after at least one blank, and if that does not use
// up the whole text, starts over and reads a time alone on kTimeZero; "13:05" fails as a date in
// both separator passes and then reads as a time.
std::optional<LocalTime> LocaleFormats::parseDateTime(std::string_view text) const {
    const std::string_view trimmed = trimControl(text);
    {
        Cursor c{trimmed};
        if (const auto date = parseDateAt(*this, c)) {
            if (c.atEnd())
                return LocalTime{*date};
            // Text left after a date must begin with a blank before a time can follow; without one
            // this branch fails, and the input then has to read as a time alone.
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
