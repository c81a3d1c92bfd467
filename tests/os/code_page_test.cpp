// The system's converter for code pages 936 and 950 gives the same bytes on every system, and
// stops at the same place on what it cannot take.

#include "os/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace kao::os {
namespace {

using Direction = CodePageConverter::Direction;
using Stop = CodePageConverter::Stop;

struct RoundTrip {
    const char* name;
    CodePage page;
    std::string utf8;
    std::string bytes;
};

class CodePageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CodePageRoundTrip, BothWays)
{
    const RoundTrip& c = GetParam();
    // The output string starts with "x" so the test shows that convert appends to what is already
    // there rather than replacing it; the expected result is "x" followed by the page's bytes.
    std::string encoded = "x";  // what is there already stays
    CodePageConverter encoder(c.page, Direction::FromUtf8);
    ASSERT_TRUE(encoder.ok());
    const auto e = encoder.convert(c.utf8, encoded);
    EXPECT_EQ(e.stop, Stop::Done);
    // The consumed count is in input bytes, not characters: "搜索史武将" is five three-byte UTF-8
    // characters, so it must be 15.
    EXPECT_EQ(e.consumed, c.utf8.size());
    EXPECT_EQ(encoded, "x" + c.bytes);

    std::string decoded;
    CodePageConverter decoder(c.page, Direction::ToUtf8);
    const auto d = decoder.convert(c.bytes, decoded);
    EXPECT_EQ(d.stop, Stop::Done);
    EXPECT_EQ(d.consumed, c.bytes.size());
    EXPECT_EQ(decoded, c.utf8);
}

// Each case's name becomes the test's suffix through the lambda at the end. GBK takes the euro
// sign as the single byte 0x80. The big5_low_trail case has trail bytes 0x40 and 0x41, which alone
// would be '@' and 'A', so the decoder must read them as the second half of a pair.
INSTANTIATE_TEST_SUITE_P(
    Texts, CodePageRoundTrip,
    ::testing::Values(
        RoundTrip{"ascii_gbk", CodePage::Gbk, "abc 123", "abc 123"},
        RoundTrip{"ascii_big5", CodePage::Big5, "abc 123", "abc 123"},
        RoundTrip{"empty", CodePage::Gbk, "", ""},
        RoundTrip{"gb2312", CodePage::Gbk, "搜索史武将", "\xCB\xD1\xCB\xF7\xCA\xB7\xCE\xE4\xBD\xAB"},
        RoundTrip{"kana_in_gb2312", CodePage::Gbk, "ィべント", "\xA5\xA3\xA4\xD9\xA5\xF3\xA5\xC8"},
        RoundTrip{"gbk_beyond_gb2312", CodePage::Gbk, "丂", "\x81\x40"},
        RoundTrip{"euro_sign_single_byte", CodePage::Gbk, "€", "\x80"},
        RoundTrip{"big5", CodePage::Big5, "搜索史武將", "\xB7\x6A\xAF\xC1\xA5\x76\xAA\x5A\xB1\x4E"},
        RoundTrip{"big5_low_trail", CodePage::Big5, "一乙", "\xA4\x40\xA4\x41"}),
    [](const auto& info) { return std::string(info.param.name); });

// One input the converter must reject: consumed is how many input bytes were taken before the
// stop, and out is exactly what was written up to it.
struct BadInput {
    const char* name;
    CodePage page;
    Direction direction;
    std::string in;
    std::size_t consumed;   // where it stops
    std::string out;        // what came through before
};

class CodePageBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(CodePageBadInput, StopsWhereTheInputCannotBeConverted)
{
    const BadInput& c = GetParam();
    CodePageConverter converter(c.page, c.direction);
    std::string out;
    // The output starts empty, so afterwards it holds only what got through before the stop.
    const auto step = converter.convert(c.in, out);
    EXPECT_EQ(step.stop, Stop::Bad);
    EXPECT_EQ(step.consumed, c.consumed);
    EXPECT_EQ(out, c.out);
}

// In the Big5 case "一" is three UTF-8 bytes, so the stop is at 3 with its pair A4 40 written. In
// the GBK trail case the first pair CB D1 decodes to 搜 and the stop is at 2, before the pair whose
// trail is 0x20. A lone lead byte at the end stops right before that byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, CodePageBadInput,
    ::testing::Values(
        BadInput{"emoji_has_no_gbk_code", CodePage::Gbk, Direction::FromUtf8, "a\xF0\x9F\x98\x80" "b", 1, "a"},
        BadInput{"simplified_character_has_no_big5_code", CodePage::Big5, Direction::FromUtf8, "一简", 3, "\xA4\x40"},
        BadInput{"malformed_utf8", CodePage::Gbk, Direction::FromUtf8, "ab\xC3(", 2, "ab"},
        BadInput{"gbk_lead_byte_without_trail", CodePage::Gbk, Direction::ToUtf8, "a\xB0", 1, "a"},
        BadInput{"gbk_pair_with_invalid_trail", CodePage::Gbk, Direction::ToUtf8, "\xCB\xD1\x81\x20", 2, "搜"},
        BadInput{"big5_lead_byte_without_trail", CodePage::Big5, Direction::ToUtf8, "\xA4\x40\xA4", 2, "一"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kao::os
