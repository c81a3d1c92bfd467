#pragma once
// Conversion between UTF-8 and the two double-byte code pages of the game's texts, 936 (GBK) and
// 950 (Big5), through the system's own converter: iconv's "CP936" and "CP950" on Linux,
// MultiByteToWideChar and WideCharToMultiByte on Windows. Never the locale's code page.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kao::os {

enum class CodePage { Gbk = 936, Big5 = 950 };

class CodePageConverter {
public:
    enum class Direction { FromUtf8, ToUtf8 };

    // How far one step got.
    enum class Stop {
        Done,       // all of the input went through
        Bad,        // the input holds, at `consumed`, a sequence the other side cannot take
        Failed,     // the converter itself failed
    };
    struct Step {
        std::size_t consumed = 0;  // bytes of the input converted and appended
        Stop stop = Stop::Done;
    };

    CodePageConverter(CodePage page, Direction direction);
    CodePageConverter(CodePageConverter&&) noexcept;
    CodePageConverter& operator=(CodePageConverter&&) noexcept;
    ~CodePageConverter();

    // False when the system has no converter for the code page.
    bool ok() const;

    // Converts `in` from its start up to its end or up to the first sequence that cannot be
    // converted (a character the code page lacks, a malformed or cut sequence), appending the
    // result to `out`. Not for use from two threads at once.
    Step convert(std::string_view in, std::string& out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kao::os
