/*
 * Tests ReadLeadingNumber and RoundHalfEven against tables of cases. Each case gives the input,
 * and for the reader also the syntax, then checks the result field by field. The cases cover empty
 * and partial input, blanks, exponent marks, overflow and underflow, NaN and rounding ties.
 */
#include "common/number_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kao {
namespace {

// Per the table, this syntax skips blanks anywhere in the number and reads d as an exponent mark:
// " - 1 2 . 5 e 1" gives -125 and "1d2" gives 100.
constexpr NumberSyntax kSkipBlanks{InnerBlanks::Skipped, true};
// Per the table, a blank after digits ends the number and d is an ordinary letter: " 1 2" gives 1
// and "1d2" gives 1, while a leading blank is still passed over.
constexpr NumberSyntax kBlankEnds{InnerBlanks::EndTheNumber, false};
// Out-of-range reads carry their sign into this value: "-1e400" gives -kInf with Range::TooLarge.
constexpr double kInf = std::numeric_limits<double>::infinity();
using Range = LeadingNumber::Range;

// A digit run too long for a double overflows like an exponent does. A zero with a huge exponent
// stays 0 and Fits rather than overflowing.
TEST(ReadLeadingNumber, BothSyntaxes)
{
    const struct {
        const char* name;
        std::u16string text;
        NumberSyntax syntax;
        bool found;
        double value;
        Range range;
    } cases[] = {
        {"digits", u"42", kSkipBlanks, true, 42, Range::Fits},
        {"letters end the number", u"2.5x", kSkipBlanks, true, 2.5, Range::Fits},
        {"no number", u"x2", kSkipBlanks, false, 0, Range::Fits},
        {"empty", u"", kSkipBlanks, false, 0, Range::Fits},
        {"sign alone", u"-", kSkipBlanks, false, 0, Range::Fits},
        {"point alone", u".", kSkipBlanks, false, 0, Range::Fits},
        {"no integer part", u"+.5", kSkipBlanks, true, 0.5, Range::Fits},
        {"second point ends it", u"1.2.3", kSkipBlanks, true, 1.2, Range::Fits},
        {"blanks anywhere are skipped", u" - 1 2 . 5 e 1", kSkipBlanks, true, -125, Range::Fits},
        {"a blank ends the number", u" 1 2", kBlankEnds, true, 1, Range::Fits},
        {"carriage return is no blank", u"1\r2", kSkipBlanks, true, 1, Range::Fits},
        {"d marks an exponent", u"1d2", kSkipBlanks, true, 100, Range::Fits},
        {"d is a letter", u"1d2", kBlankEnds, true, 1, Range::Fits},
        {"exponent mark without digits", u"1e+", kSkipBlanks, true, 1, Range::Fits},
        {"negative exponent", u"25E-1", kBlankEnds, true, 2.5, Range::Fits},
        {"too large", u"1e400", kSkipBlanks, true, kInf, Range::TooLarge},
        {"too large negative", u"-1e400", kSkipBlanks, true, -kInf, Range::TooLarge},
        {"long digit run too large", u"1" + std::u16string(400, u'0'), kBlankEnds, true, kInf, Range::TooLarge},
        {"too small", u"1e-400", kSkipBlanks, true, 0, Range::TooSmall},
        {"long zero run too small", u"0." + std::u16string(400, u'0') + u"1", kSkipBlanks, true, 0, Range::TooSmall},
        {"zero with a huge exponent", u"0e99999999999", kSkipBlanks, true, 0, Range::Fits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LeadingNumber n = ReadLeadingNumber(c.text, c.syntax);
        EXPECT_EQ(n.found, c.found);
        // EXPECT_EQ compares doubles exactly, so "1.2" must give the same double the compiler
        // makes of the literal 1.2.
        EXPECT_EQ(n.value, c.value);
        EXPECT_EQ(n.range, c.range);
    }
}

// Ties go to the even neighbour (2.5 gives 2, 3.5 gives 4), values past int clamp to INT_MAX or
// INT_MIN, and NaN gives 0.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    const struct {
        double value;
        int rounded;
    } cases[] = {{2.5, 2},   {3.5, 4},   {-2.5, -2},        {-3.5, -4},       {2.4999, 2},
                 {2.5001, 3}, {0.5, 0},  {1e300, INT_MAX},  {-1e300, INT_MIN}, {std::nan(""), 0}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

}  // namespace
}  // namespace kao
