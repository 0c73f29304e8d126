/*
 * Writes and reads back the record of the date and time patterns a save used. datePatternsRecord
 * builds both patterns from a LocaleFormats, escapes the designators and appends the LastUpdate
 * text. fileDateFormats splits a record, checks that its last part equals the current LastUpdate
 * text, then parses each pattern through tokens, shapeOf and readDatePattern or readTimePattern.
 * Parsing writes into a copy of the current formats, and any failure returns the current formats
 * unchanged.
 */
#include "persistence/date_patterns.h"

#include <array>
#include <vector>

namespace pellory {

namespace {

// Any of these letters inside a text must carry a backslash, or tokens would read it as a field.
constexpr std::string_view kFieldLetters = "dMyhHmst";

// Separators inside a pattern escape the field letters too; the designators only "|" and "\\".
void appendLiteral(std::string& out, std::string_view text, bool inPattern = true) {
    for (const char c : text) {
        if (c == '|' || c == '\\' || (inPattern && kFieldLetters.find(c) != std::string_view::npos))
            out += '\\';
        out += c;
    }
}

// Three fields with the four dateTexts around them (before, between, between, after). For MDY
// without leading zeros and texts "", "/", "/", "", this gives M/d/yyyy. The year is always four
// letters, as readDatePattern requires.
std::string datePattern(const LocaleFormats& f) {
    const std::string day = f.dayLeadingZero ? "dd" : "d";
    const std::string month = f.monthLeadingZero ? "MM" : "M";
    std::array<std::string, 3> parts;
    switch (f.dateOrder) {
    case DateOrder::MDY:
        parts = {month, day, "yyyy"};
        break;
    case DateOrder::DMY:
        parts = {day, month, "yyyy"};
        break;
    case DateOrder::YMD:
        parts = {"yyyy", month, day};
        break;
    case DateOrder::YDM:
        parts = {"yyyy", day, month};
        break;
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        appendLiteral(out, f.dateTexts[i]);
        out += parts[i];
    }
    appendLiteral(out, f.dateTexts[3]);
    return out;
}

// The tt goes first with its gap after it, or last with the gap before it, and only on a
// twelve-hour clock. The hour letter is h for twelve hours and H for twenty-four.
std::string timePattern(const LocaleFormats& f) {
    std::string out;
    if (f.twelveHour && f.designatorFirst) {
        out += "tt";
        appendLiteral(out, f.designatorGap);
    }
    appendLiteral(out, f.timeTexts[0]);
    out += f.twelveHour ? (f.hourLeadingZero ? "hh" : "h") : (f.hourLeadingZero ? "HH" : "H");
    appendLiteral(out, f.timeTexts[1]);
    out += "mm";
    appendLiteral(out, f.timeTexts[2]);
    out += "ss";
    appendLiteral(out, f.timeTexts[3]);
    if (f.twelveHour && !f.designatorFirst) {
        appendLiteral(out, f.designatorGap);
        out += "tt";
    }
    return out;
}

// A pattern as a run of fields (a letter repeated) and literal texts between them.
struct Token {
    char field = 0; // 0 for a literal
    std::size_t width = 0;
    std::string literal;
};

// A backslash takes the next character as text, and a backslash at the very end fails the whole
// pattern. Plain characters gather into one literal token, and a repeated letter is one field:
// yyyy gives {'y', 4}.
std::optional<std::vector<Token>> tokens(std::string_view pattern) {
    std::vector<Token> out;
    const auto literal = [&]() -> std::string& {
        if (out.empty() || out.back().field != 0)
            out.push_back({});
        return out.back().literal;
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\\') {
            if (i + 1 == pattern.size())
                return std::nullopt;
            literal() += pattern[i + 1];
            i += 2;
        } else if (kFieldLetters.find(c) != std::string_view::npos) {
            std::size_t run = 1;
            while (i + run < pattern.size() && pattern[i + run] == c)
                ++run;
            out.push_back({c, run, {}});
            i += run;
        } else {
            literal() += c;
            ++i;
        }
    }
    return out;
}

// Texts and fields alternate; texts before the first field and after the last may be absent.
struct Shape {
    std::vector<Token> fields;
    std::vector<std::string> texts; // one more than fields: before each, then after the last
};

// Texts starts with one empty entry and gains one per field, so it always holds one more entry
// than fields. M/d/yyyy gives "", "/", "/", "".
Shape shapeOf(const std::vector<Token>& tokens) {
    Shape s;
    s.texts.emplace_back();
    for (const Token& t : tokens) {
        if (t.field) {
            s.fields.push_back(t);
            s.texts.emplace_back();
        } else {
            s.texts.back() += t.literal;
        }
    }
    return s;
}

std::string_view blanksAtStart(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && s[n] == ' ')
        ++n;
    return s.substr(0, n);
}

std::string_view blanksAtEnd(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && s[s.size() - 1 - n] == ' ')
        ++n;
    return s.substr(s.size() - n);
}

// This needs three fields with non-empty texts between them, a four-letter year, and a day and
// month of one or two letters. The order must be one of the four, so day and month are both set
// before they are read below. A repeated field, as in d/d/yyyy, gives ddy and is refused.
bool readDatePattern(std::string_view pattern, LocaleFormats& f) {
    const auto t = tokens(pattern);
    if (!t)
        return false;
    const Shape s = shapeOf(*t);
    if (s.fields.size() != 3 || s.texts[1].empty() || s.texts[2].empty())
        return false;
    std::string order;
    const Token* day = nullptr;
    const Token* month = nullptr;
    for (const Token& k : s.fields) {
        if (k.field == 'y' && k.width == 4) {
            order += 'y';
        } else if ((k.field == 'd' || k.field == 'M') && (k.width == 1 || k.width == 2)) {
            order += k.field == 'd' ? 'd' : 'm';
            (k.field == 'd' ? day : month) = &k;
        } else {
            return false;
        }
    }
    if (order == "mdy")
        f.dateOrder = DateOrder::MDY;
    else if (order == "dmy")
        f.dateOrder = DateOrder::DMY;
    else if (order == "ymd")
        f.dateOrder = DateOrder::YMD;
    else if (order == "ydm")
        f.dateOrder = DateOrder::YDM;
    else
        return false;
    f.dayLeadingZero = day->width == 2;
    f.monthLeadingZero = month->width == 2;
    f.dateTexts = {s.texts[0], s.texts[1], s.texts[2], s.texts[3]};
    return true;
}

// For h:mm:ss tt the texts are "", ":", ":", " ", "". The trailing tt and its empty text are
// dropped, the blank becomes the gap, and the last text is left empty. A tt with text beyond it is
// refused.
bool readTimePattern(std::string_view pattern, LocaleFormats& f) {
    const auto t = tokens(pattern);
    if (!t)
        return false;
    Shape s = shapeOf(*t);
    const auto designator = [](const Token& k) { return k.field == 't' && k.width == 2; };
    bool twelve = false;
    bool first = false;
    std::string gap;
    // The designator's gap is the blanks between it and the time.
    if (!s.fields.empty() && designator(s.fields.front())) {
        if (!s.texts[0].empty())
            return false;
        twelve = first = true;
        gap = blanksAtStart(s.texts[1]);
        s.fields.erase(s.fields.begin());
        s.texts.erase(s.texts.begin());
        s.texts[0].erase(0, gap.size());
    } else if (!s.fields.empty() && designator(s.fields.back())) {
        if (!s.texts.back().empty())
            return false;
        twelve = true;
        s.fields.pop_back();
        s.texts.pop_back();
        gap = blanksAtEnd(s.texts.back());
        s.texts.back().erase(s.texts.back().size() - gap.size());
    }
    if (s.fields.size() != 3)
        return false;
    const Token& hour = s.fields[0];
    // Minutes and seconds need two letters. The hour letter must match the clock the designator
    // implies.
    if (hour.field != (twelve ? 'h' : 'H') || hour.width < 1 || hour.width > 2 ||
        s.fields[1].field != 'm' || s.fields[1].width != 2 || s.fields[2].field != 's' ||
        s.fields[2].width != 2 || s.texts[1].empty() || s.texts[2].empty())
        return false;
    f.twelveHour = twelve;
    f.designatorFirst = first;
    f.designatorGap = twelve ? gap : std::string(" ");
    f.hourLeadingZero = hour.width == 2;
    f.timeTexts = {s.texts[0], s.texts[1], s.texts[2], s.texts[3]};
    return true;
}

// The record's first four fields (unescaped '|' ends each) and the text after them.
std::optional<std::array<std::string_view, 5>> splitRecord(std::string_view record) {
    std::array<std::string_view, 5> out;
    std::size_t start = 0;
    std::size_t field = 0;
    // A backslash skips the next character, so an escaped | does not split. After the fourth
    // separator the rest stays whole, so a | in the LastUpdate text is kept. The parts stay
    // escaped for tokens and unescaped.
    for (std::size_t i = 0; i < record.size() && field < 4; ++i) {
        if (record[i] == '\\') {
            ++i;
        } else if (record[i] == '|') {
            out[field++] = record.substr(start, i - start);
            start = i + 1;
        }
    }
    if (field < 4)
        return std::nullopt;
    out[4] = record.substr(start);
    return out;
}

// This drops each backslash and keeps the character after it. A backslash at the very end is kept.
std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

} // namespace

std::string shortDatePattern(const LocaleFormats& formats) {
    return datePattern(formats);
}

std::string datePatternsRecord(const LocaleFormats& formats, std::string_view lastUpdateText) {
    std::string out = datePattern(formats);
    out += '|';
    out += timePattern(formats);
    out += '|';
    appendLiteral(out, formats.amDesignator, false);
    out += '|';
    appendLiteral(out, formats.pmDesignator, false);
    out += '|';
    out += lastUpdateText;
    return out;
}

LocaleFormats fileDateFormats(std::optional<std::string_view> record,
                              std::string_view lastUpdateText, const LocaleFormats& current) {
    if (!record)
        return current;
    const auto fields = splitRecord(*record);
    // The last part must equal lastUpdateText byte for byte; otherwise the record came from
    // another save.
    if (!fields || (*fields)[4] != lastUpdateText)
        return current;
    LocaleFormats f = current;
    if (!readDatePattern((*fields)[0], f) || !readTimePattern((*fields)[1], f))
        return current;
    f.amDesignator = unescaped((*fields)[2]);
    f.pmDesignator = unescaped((*fields)[3]);
    return f;
}

} // namespace pellory
