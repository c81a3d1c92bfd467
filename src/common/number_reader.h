#pragma once
// One reader for the numbers users type or files hold (Set.ini values, the zoom box, the colour
// factor boxes, the CG box): the longest number at the start of a text, an optional sign, digits
// with one decimal point, and an optional exponent; and one rounding to an integer.

#include <string_view>

namespace kao {

// Blanks are space, tab and line feed.
enum class InnerBlanks {
    Skipped,        // skipped anywhere, before and inside the number: " 1 2" reads 12
    EndTheNumber,   // skipped before the number only: "1 2" reads 1
};

struct NumberSyntax {
    InnerBlanks blanks = InnerBlanks::Skipped;
    bool exponentD = true;  // "1d2" is 100, as "1e2" is
};

struct LeadingNumber {
    enum class Range { Fits, TooLarge, TooSmall };
    bool found = false;     // the text starts with at least one digit (after blanks and a sign)
    double value = 0.0;     // 0 without a number; +-infinity or +-0 beyond double's range
    Range range = Range::Fits;
};

// An exponent mark counts only when a digit follows it (after an optional sign): "1e" is 1.
LeadingNumber ReadLeadingNumber(std::u16string_view text, NumberSyntax syntax = {});

// The nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4); NaN gives 0, and
// values beyond int's range give its ends.
int RoundHalfEven(double value);

}  // namespace kao
