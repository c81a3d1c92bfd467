#include "common/number_reader.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace kao {
namespace {

// An exponent this large already takes every double out of range; capping it keeps the
// arithmetic in int.
constexpr int kExponentCap = 100000;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The characters of the text that can make a number, blanks taken out where they are skipped.
class Cursor {
public:
    Cursor(std::u16string_view text, InnerBlanks blanks) : text_(text), blanks_(blanks)
    {
        while (i_ < text_.size() && IsBlank(text_[i_])) ++i_;
    }
    char16_t peek(std::size_t ahead = 0) const
    {
        std::size_t j = i_;
        for (;;) {
            if (blanks_ == InnerBlanks::Skipped)
                while (j < text_.size() && IsBlank(text_[j])) ++j;
            if (j >= text_.size()) return 0;
            if (ahead == 0) return text_[j];
            --ahead;
            ++j;
        }
    }
    void next(std::size_t count = 1)
    {
        for (; count > 0; --count) {
            if (blanks_ == InnerBlanks::Skipped)
                while (i_ < text_.size() && IsBlank(text_[i_])) ++i_;
            ++i_;
        }
    }

private:
    std::u16string_view text_;
    InnerBlanks blanks_;
    std::size_t i_ = 0;
};

}  // namespace

LeadingNumber ReadLeadingNumber(std::u16string_view text, NumberSyntax syntax)
{
    Cursor at(text, syntax.blanks);
    LeadingNumber n;
    bool negative = false;
    if (at.peek() == u'+' || at.peek() == u'-') {
        negative = at.peek() == u'-';
        at.next();
    }
    std::string digits;
    int integerDigits = 0;         // digits before the point, from the first nonzero one
    int zerosAfterPoint = 0;       // zeros after the point before the first nonzero digit
    bool point = false, nonzero = false;
    for (;; at.next()) {
        const char16_t c = at.peek();
        if (IsDigit(c)) {
            nonzero = nonzero || c != u'0';
            if (!point && nonzero) ++integerDigits;
            if (point && !nonzero) ++zerosAfterPoint;
            digits += static_cast<char>(c);
        } else if (c == u'.' && !point) {
            point = true;
            digits += '.';
        } else {
            break;
        }
    }
    if (digits.find_first_of("0123456789") == std::string::npos) return n;
    n.found = true;

    int exponent = 0;
    const char16_t mark = at.peek();
    if (mark == u'e' || mark == u'E' || (syntax.exponentD && (mark == u'd' || mark == u'D'))) {
        const char16_t sign = at.peek(1);
        const bool signed_ = sign == u'+' || sign == u'-';
        if (IsDigit(at.peek(signed_ ? 2 : 1))) {
            at.next(signed_ ? 2 : 1);
            for (char16_t c = at.peek(); IsDigit(c); at.next(), c = at.peek())
                exponent = std::min(kExponentCap, exponent * 10 + (c - u'0'));
            if (sign == u'-') exponent = -exponent;
        }
    }
    if (!nonzero) return n;  // zero, whatever its exponent

    const std::string number = digits + 'e' + std::to_string(exponent);
    double value = 0.0;
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc::result_out_of_range) {
        // The decimal exponent of the first nonzero digit tells which way it left the range.
        const int magnitude = (integerDigits > 0 ? integerDigits - 1 : -(zerosAfterPoint + 1)) + exponent;
        n.range = magnitude > 0 ? LeadingNumber::Range::TooLarge : LeadingNumber::Range::TooSmall;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    n.value = negative ? -value : value;
    return n;
}

int RoundHalfEven(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return static_cast<int>(whole);
}

}  // namespace kao
