#pragma once
// UTF-8 text to and from the double-byte codes through the system's converter for code pages 936
// (GBK) and 950 (Big5), named explicitly, never the locale's. Big5 here is CP950 plus the ETEN extension cells
// (circled digits, kana, Cyrillic) that CP950 leaves to user-defined characters.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kao::text {

enum class DoubleByteCode { Gbk, Big5 };

// What to do with a sequence the conversion cannot take.
enum class OnBadInput {
    Replace,   // write "?" in its place and go on after it
    Stop,      // stop there and report where it starts
};

struct Converted {
    std::string text;
    std::optional<std::size_t> firstBad;   // byte offset in the input of the first bad sequence
};

// One direction of one code. Holds a converter of the system; not for use from two threads at once.
class Codec {
public:
    // UTF-8 in, the code's bytes out.
    static Codec Encoder(DoubleByteCode code);
    // The code's bytes in, UTF-8 out.
    static Codec Decoder(DoubleByteCode code);

    Codec(Codec&&) noexcept;
    Codec& operator=(Codec&&) noexcept;
    ~Codec();

    // False when the system has no converter for the code.
    bool ok() const;

    // On failure of the converter itself (not ok()), returns nothing.
    std::optional<Converted> Convert(std::string_view in, OnBadInput onBad);

private:
    struct Impl;
    explicit Codec(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Length of the UTF-8 sequence at pos: a whole character, or the longest prefix of one that an
// invalid sequence has (at least 1). The conversions skip this much for one "?".
std::size_t Utf8SequenceLength(std::string_view s, std::size_t pos);

// Offset of the first byte that does not start a well-formed UTF-8 sequence (no overlong forms,
// no surrogates, nothing past U+10FFFF), or nothing when all of `bytes` is UTF-8.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes);

}  // namespace kao::text
