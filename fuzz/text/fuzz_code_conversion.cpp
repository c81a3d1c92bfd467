// Both conversions on any text, through the shipped tables and through tables made of the input
// itself (zeros, single-byte codes, codes ending in a NUL byte). ASan watches the table reads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/code_tables.h"
#include "text/text_codec.h"

namespace {

kao::text::CodeTables& Shipped()
{
    static kao::text::CodeTables tables = [] {
        kao::text::CodeTables t({KAO_FUZZ_DATA_DIR});
        if (!t.load()) {
            std::fprintf(stderr, "fuzz_code_conversion: no code tables in %s\n", KAO_FUZZ_DATA_DIR);
            std::abort();
        }
        return t;
    }();
    return tables;
}

// The conversions give UTF-8 and put in no NUL the input did not have.
void Check(std::string_view in, const std::string& out)
{
    if (kao::text::FirstInvalidUtf8(out)) __builtin_trap();
    if (in.find('\0') == std::string_view::npos && out.find('\0') != std::string::npos) __builtin_trap();
}

void ConvertAll(kao::text::CodeTables& tables, std::string_view text)
{
    Check(text, tables.GbToBig5(text));
    Check(text, tables.Big5ToGb(text));
    const std::string gb = tables.GbToBig5Bytes(text);
    const std::string big5 = tables.Big5ToGbBytes(text);
    // The walks never grow a text: each step consumes at least what it appends.
    if (gb.size() > text.size() || big5.size() > text.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ConvertAll(Shipped(), text);

    static kao::text::CodeTables own;
    own.loadFromBytes(text, text.substr(size / 2));
    ConvertAll(own, text);
    return 0;
}
