/*
 * Reads a feed's joined date-and-time text into an instant through sameReadingUtc. A Scanner walks
 * the string with one position, skipping spaces before each number, literal and designator;
 * scanDate and then scanTime move that position on in turn. parseFeedDateTime first tries a date,
 * alone or followed by a time. If that fails, it rescans from the start for a time alone, which
 * must use up the whole text.
 */
#include "feed/feed_datetime.h"

#include "model/designators.h"

#include <array>

namespace pellory {

namespace {

struct Number {
    int value = 0;
    int digits = 0;
};

class Scanner {
public:
    Scanner(std::string_view text, const LocaleFormats& formats) : s_(text), formats_(formats) {}

    std::size_t pos() const { return pos_; }
    void setPos(std::size_t p) { pos_ = p; }
    bool atEnd() const { return pos_ >= s_.size(); }

    // Only " " is a blank; a tab is text.
    void skipBlanks() {
        while (pos_ < s_.size() && s_[pos_] == ' ')
            ++pos_;
    }

    // At most four digits, taken while the value so far is below 1000; further digits stay.
    std::optional<Number> number() {
        skipBlanks();
        Number n;
        // For example, "12345" gives 1234 from four digits, leaving "5" for the next step, and
        // "2025" stops after its fourth digit.
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && n.digits < 4 &&
               n.value < 1000) {
            n.value = n.value * 10 + (s_[pos_] - '0');
            ++n.digits;
            ++pos_;
        }
        if (n.digits == 0)
            return std::nullopt;
        return n;
    }

    // Consumes `text` (after blanks) when it follows; an empty text never matches.
    bool literal(std::string_view text) {
        skipBlanks();
        if (text.empty() || !s_.substr(pos_).starts_with(text))
            return false;
        pos_ += text.size();
        return true;
    }

    // 0: none, 1: morning, 2: afternoon.
    int designator() {
        skipBlanks();
        const DesignatorMatch match = matchDesignator(formats_, s_.substr(pos_));
        pos_ += match.length;
        return match.kind;
    }

private:
    std::string_view s_;
    const LocaleFormats& formats_;
    std::size_t pos_ = 0;
};

std::optional<Day> scanDate(Scanner& sc, int currentYear) {
    const auto first = sc.number();
    // A date needs two numbers joined by "-"; a third, the year, is optional and defaults to
    // currentYear.
    if (!first || !sc.literal("-"))
        return std::nullopt;
    const auto second = sc.number();
    if (!second)
        return std::nullopt;
    int year = currentYear;
    if (sc.literal("-")) {
        const auto third = sc.number();
        if (!third)
            return std::nullopt;
        year = third->value;
        // A year of one or two digits takes the current century. With currentYear 2025, "-24"
        // gives 2024 and "-7" gives 2007, while the three digits of "-024" give 24.
        if (third->digits <= 2)
            year += currentYear / 100 * 100;
        // A "-" after the year is taken when present and ignored when not.
        sc.literal("-");
    }
    sc.skipBlanks();
    return encodeDate(year, first->value, second->value);
}

std::optional<Milliseconds> scanTime(Scanner& sc, const LocaleFormats& formats) {
    // The designator may stand before the hour; only when none is found there is one looked for
    // after the time.
    int designator = sc.designator();
    const bool leading = designator != 0;
    const auto hourNumber = sc.number();
    if (!hourNumber)
        return std::nullopt;
    int hour = hourNumber->value;
    int minute = 0, second = 0, ms = 0;
    if (sc.literal(":")) {
        const auto m = sc.number();
        if (!m)
            return std::nullopt;
        minute = m->value;
        if (sc.literal(":")) {
            const auto s = sc.number();
            if (!s)
                return std::nullopt;
            second = s->value;
            if (sc.literal(formats.decimalSeparator)) {
                const auto f = sc.number();
                if (!f)
                    return std::nullopt;
                // The digits after the separator become ms as they stand, so "07" gives 7.
                ms = f->value;
            }
        }
    }
    if (!leading)
        designator = sc.designator();
    if (designator != 0) {
        // With a designator the hour must be 1 to 12. 12 becomes 0 and afternoon adds 12, so 12
        // afternoon is 12, 12 morning is 0 and 3 afternoon is 15.
        if (hour < 1 || hour > 12)
            return std::nullopt;
        if (hour == 12)
            hour = 0;
        if (designator == 2)
            hour += 12;
    }
    sc.skipBlanks();
    return encodeTime(hour, minute, second, ms);
}

} // namespace

std::optional<Instant> parseFeedDateTime(std::string_view joined, const LocaleFormats& formats,
                                         LocalTime now) {
    const int currentYear = decodeDateTime(now).year;
    Scanner sc(joined, formats);
    if (const auto date = scanDate(sc, currentYear)) {
        if (sc.atEnd())
            return sameReadingUtc(LocalTime{*date});
        if (const auto time = scanTime(sc, formats))
            return sameReadingUtc(LocalTime{*date} + *time);
    }
    // A fresh scanner starts again at position 0, because the failed date attempt may have moved
    // the first one.
    Scanner timeOnly(joined, formats);
    const auto time = scanTime(timeOnly, formats);
    if (time && timeOnly.atEnd())
        return sameReadingUtc(kTimeZero + *time);
    return std::nullopt;
}

} // namespace pellory
