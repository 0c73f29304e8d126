#include "persistence/date_patterns.h"

#include <array>
#include <vector>

namespace pellory {

namespace {

constexpr std::string_view kFieldLetters = "dMyhHmst";

// Separators inside a pattern escape the field letters too; the designators only "|" and "\\".
void appendLiteral(std::string& out, std::string_view text, bool inPattern = true) {
    for (const char c : text) {
        if (c == '|' || c == '\\' || (inPattern && kFieldLetters.find(c) != std::string_view::npos))
            out += '\\';
        out += c;
    }
}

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
    }
    std::string out = parts[0];
    appendLiteral(out, f.dateSeparator);
    out += parts[1];
    appendLiteral(out, f.dateSeparator);
    out += parts[2];
    return out;
}

std::string timePattern(const LocaleFormats& f) {
    std::string out;
    if (f.twelveHour && f.designatorFirst)
        out += "tt ";
    out += f.twelveHour ? (f.hourLeadingZero ? "hh" : "h") : (f.hourLeadingZero ? "HH" : "H");
    appendLiteral(out, f.timeSeparator);
    out += "mm";
    appendLiteral(out, f.timeSeparator);
    out += "ss";
    if (f.twelveHour && !f.designatorFirst)
        out += " tt";
    return out;
}

// A pattern as a run of fields (a letter repeated) and literal texts between them.
struct Token {
    char field = 0; // 0 for a literal
    std::size_t width = 0;
    std::string literal;
};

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

bool readDatePattern(std::string_view pattern, LocaleFormats& f) {
    const auto t = tokens(pattern);
    if (!t || t->size() != 5 || (*t)[1].field || (*t)[3].field || (*t)[1].literal.empty() ||
        (*t)[1].literal != (*t)[3].literal)
        return false;
    const Token& a = (*t)[0];
    const Token& b = (*t)[2];
    const Token& c = (*t)[4];
    const auto is = [](const Token& k, char field) {
        return k.field == field && (field == 'y' ? k.width == 4 : k.width == 1 || k.width == 2);
    };
    const Token* day = nullptr;
    const Token* month = nullptr;
    if (is(a, 'M') && is(b, 'd') && is(c, 'y')) {
        f.dateOrder = DateOrder::MDY;
        month = &a, day = &b;
    } else if (is(a, 'd') && is(b, 'M') && is(c, 'y')) {
        f.dateOrder = DateOrder::DMY;
        day = &a, month = &b;
    } else if (is(a, 'y') && is(b, 'M') && is(c, 'd')) {
        f.dateOrder = DateOrder::YMD;
        month = &b, day = &c;
    } else {
        return false;
    }
    f.dayLeadingZero = day->width == 2;
    f.monthLeadingZero = month->width == 2;
    f.dateSeparator = (*t)[1].literal;
    return true;
}

bool readTimePattern(std::string_view pattern, LocaleFormats& f) {
    auto t = tokens(pattern);
    if (!t || t->empty())
        return false;
    const auto designator = [](const Token& k) { return k.field == 't' && k.width == 2; };
    const auto blank = [](const Token& k) { return k.field == 0 && k.literal == " "; };
    bool twelve = false;
    bool first = false;
    if (t->size() >= 2 && designator(t->front()) && blank((*t)[1])) {
        twelve = first = true;
        t->erase(t->begin(), t->begin() + 2);
    } else if (t->size() >= 2 && designator(t->back()) && blank((*t)[t->size() - 2])) {
        twelve = true;
        t->erase(t->end() - 2, t->end());
    }
    if (t->size() != 5)
        return false;
    const Token& hour = (*t)[0];
    if (hour.field != (twelve ? 'h' : 'H') || hour.width < 1 || hour.width > 2 ||
        (*t)[2].field != 'm' || (*t)[2].width != 2 || (*t)[4].field != 's' || (*t)[4].width != 2 ||
        (*t)[1].field || (*t)[3].field || (*t)[1].literal.empty() ||
        (*t)[1].literal != (*t)[3].literal)
        return false;
    f.twelveHour = twelve;
    f.designatorFirst = first;
    f.hourLeadingZero = hour.width == 2;
    f.timeSeparator = (*t)[1].literal;
    return true;
}

// The record's first four fields (unescaped '|' ends each) and the text after them.
std::optional<std::array<std::string_view, 5>> splitRecord(std::string_view record) {
    std::array<std::string_view, 5> out;
    std::size_t start = 0;
    std::size_t field = 0;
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
