/*
 * Wraps the system code-page converter in Codec, which converts whole strings between UTF-8 and
 * GBK or Big5 and handles bad input itself. Convert calls the converter again and again, and at
 * each stop it skips one bad sequence, either a double-byte pair or a UTF-8 sequence, then writes
 * "?" or stops. For Big5 the ETEN cells are mapped both ways: encoding retries a refused character
 * through its private-use code point, and decoding replaces private-use output by the real
 * character. ReadUtf8 is the strict decoder behind the skip lengths and FirstInvalidUtf8.
 */
#include "text/text_codec.h"

#include "os/code_page.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace kao::text {
namespace {

struct EtenCell {
    char32_t privateUse;   // what CP950 reads the cell as
    char32_t character;    // what the cell holds in the ETEN extension
};

constexpr EtenCell kEtenCells[] = {
#include "text/eten_extension.inc"
};

// The binary search needs kEtenCells to be in ascending order of privateUse, so the included table
// has to keep that order.
const EtenCell* EtenByPrivateUse(char32_t cp)
{
    const auto* end = std::end(kEtenCells);
    const auto* it = std::lower_bound(std::begin(kEtenCells), end, cp,
                                      [](const EtenCell& c, char32_t v) { return c.privateUse < v; });
    return it != end && it->privateUse == cp ? it : nullptr;
}

const EtenCell* EtenByCharacter(char32_t cp)
{
    // A copy sorted by character, built once, gives the reverse lookup the same binary search.
    static const std::vector<EtenCell> byCharacter = [] {
        std::vector<EtenCell> cells(std::begin(kEtenCells), std::end(kEtenCells));
        std::sort(cells.begin(), cells.end(),
                  [](const EtenCell& a, const EtenCell& b) { return a.character < b.character; });
        return cells;
    }();
    const auto it = std::lower_bound(byCharacter.begin(), byCharacter.end(), cp,
                                     [](const EtenCell& c, char32_t v) { return c.character < v; });
    return it != byCharacter.end() && it->character == cp ? &*it : nullptr;
}

struct Utf8Sequence {
    bool valid = false;
    char32_t codePoint = 0;
    std::size_t length = 1;   // when invalid: the maximal prefix of a sequence, at least 1
};

// Needs pos < s.size(), because the lead byte is read without a check. Example: E4 B8 AD has lead
// E4, so need is 2 and cp starts at 4; after B8, cp is 0x138, and after AD it is 0x4E2D.
Utf8Sequence ReadUtf8(std::string_view s, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(pos);
    if (lead < 0x80) return {true, lead, 1};
    std::size_t need = 0;
    char32_t cp = 0;
    uint8_t lo = 0x80, hi = 0xBF;   // allowed range of the second byte
    // C0 and C1 are left out as overlong leads. They, continuation bytes and F5-FF all fall
    // through to the default result, which is invalid with length 1.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2, cp = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;         // no overlong forms
        if (lead == 0xED) hi = 0x9F;         // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3, cp = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;         // no overlong forms
        if (lead == 0xF4) hi = 0x8F;         // nothing past U+10FFFF
    } else {
        return {};
    }
    std::size_t i = 1;
    for (; i <= need; ++i) {
        // A broken or truncated sequence reports length i, the bytes checked so far. E4 B8
        // followed by 'A' gives length 2, so 'A' is read next on its own.
        if (pos + i >= s.size()) return {false, 0, i};
        const uint8_t b = byte(pos + i);
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return {false, 0, i};
        cp = cp << 6 | (b & 0x3F);
    }
    return {true, cp, need + 1};
}

// No range check is made: the callers pass decoded code points or ETEN table entries.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// CP950 reads the ETEN cells as private-use characters; give them their real ones.
std::string RestoreEtenCharacters(std::string text)
{
    if (text.find('\xEF') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence seq = ReadUtf8(text, i);
        const EtenCell* cell = seq.valid ? EtenByPrivateUse(seq.codePoint) : nullptr;
        if (cell) {
            AppendUtf8(out, cell->character);
        } else {
            // Invalid sequences and unmatched characters are copied byte for byte, seq.length at a
            // time, so only the cells found change.
            out.append(text, i, seq.length);
        }
        i += seq.length;
    }
    return out;
}

// A character of the code the converter cannot read is skipped whole, so it gives one "?" and
// its trail byte is not read as a character of its own.
std::size_t DoubleByteLength(DoubleByteCode code, std::string_view s, std::size_t pos)
{
    // At the last byte, or on a lead outside 0x81-0xFE, one byte is skipped; otherwise the trail
    // decides. Example: Big5 A4 7F has no valid trail, so only A4 is skipped and 7F is converted
    // next.
    if (pos + 1 >= s.size()) return 1;
    const auto lead = static_cast<uint8_t>(s[pos]);
    const auto trail = static_cast<uint8_t>(s[pos + 1]);
    if (lead < 0x81 || lead > 0xFE) return 1;
    const bool pair = code == DoubleByteCode::Gbk
                          ? trail >= 0x40 && trail <= 0xFE && trail != 0x7F
                          : (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
    return pair ? 2 : 1;
}

}  // namespace

struct Codec::Impl {
    Impl(DoubleByteCode c, bool enc)
        : converter(c == DoubleByteCode::Gbk ? os::CodePage::Gbk : os::CodePage::Big5,
                    enc ? os::CodePageConverter::Direction::FromUtf8 : os::CodePageConverter::Direction::ToUtf8),
          encoder(enc), code(c)
    {
    }
    os::CodePageConverter converter;
    bool encoder = false;
    DoubleByteCode code = DoubleByteCode::Gbk;
};

Codec::Codec(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Codec::Codec(Codec&&) noexcept = default;
Codec& Codec::operator=(Codec&&) noexcept = default;
Codec::~Codec() = default;

Codec Codec::Encoder(DoubleByteCode code)
{
    return Codec(std::make_unique<Impl>(code, true));
}

Codec Codec::Decoder(DoubleByteCode code)
{
    return Codec(std::make_unique<Impl>(code, false));
}

bool Codec::ok() const
{
    return impl_ && impl_->converter.ok();
}

std::optional<Converted> Codec::Convert(std::string_view in, OnBadInput onBad)
{
    // Returns nothing both when the converter is missing and when it reports Failed part-way.
    if (!ok()) return std::nullopt;
    using Stop = os::CodePageConverter::Stop;
    os::CodePageConverter& converter = impl_->converter;
    std::string out;
    out.reserve(in.size() * 2 + 16);
    std::size_t pos = 0;
    Converted result;

    while (pos < in.size()) {
        // The converter gets the rest of the input each time and reports how much it consumed and
        // why it stopped. Any stop other than Done or Failed is treated as bad input at pos.
        const auto step = converter.convert(in.substr(pos), out);
        pos += step.consumed;
        if (step.stop == Stop::Done) break;
        if (step.stop == Stop::Failed) return std::nullopt;

        std::size_t skip = 1;
        if (!impl_->encoder) {
            // Decoding skips one whole double-byte character, or a single byte when the pair is
            // not well formed.
            skip = DoubleByteLength(impl_->code, in, pos);
        } else {
            const Utf8Sequence seq = ReadUtf8(in, pos);
            skip = seq.length;
            // When encoding to Big5, a character CP950 refuses may be an ETEN cell. Its
            // private-use code point is converted instead, and on success the loop goes on after
            // the character with no "?" and no firstBad.
            const EtenCell* cell =
                seq.valid && impl_->code == DoubleByteCode::Big5 ? EtenByCharacter(seq.codePoint) : nullptr;
            if (cell) {
                std::string piece;
                AppendUtf8(piece, cell->privateUse);
                if (converter.convert(piece, out).stop == Stop::Done) {
                    pos += skip;
                    continue;
                }
            }
        }
        if (onBad == OnBadInput::Stop) {
            // In Stop mode, out keeps what was converted before pos, and that partial text is
            // still returned with the offset.
            result.firstBad = pos;
            break;
        }
        // In Replace mode, firstBad keeps the first offset, and each bad sequence adds exactly one
        // "?".
        if (!result.firstBad) result.firstBad = pos;
        out += '?';
        pos += skip;
    }
    // Only Big5 decoding maps the ETEN private-use characters back to their real ones.
    result.text = impl_->code == DoubleByteCode::Big5 && !impl_->encoder ? RestoreEtenCharacters(std::move(out))
                                                                          : std::move(out);
    return result;
}

std::size_t Utf8SequenceLength(std::string_view s, std::size_t pos)
{
    // Gives 0 at or past the end, so a caller loop cannot step beyond the string.
    return pos < s.size() ? ReadUtf8(s, pos).length : 0;
}

std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes)
{
    // The walk goes over whole sequences, so the result is always the start of one: for 'a' E4 B8
    // 'b' it is 1.
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Sequence seq = ReadUtf8(bytes, i);
        if (!seq.valid) return i;
        i += seq.length;
    }
    return std::nullopt;
}

}  // namespace kao::text
