// A names.txt as a user may leave it in the program folder: any bytes, any encoding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/names.h"
#include "text/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto parsed = kao::text::ParseNamesFile(bytes);
    if (!parsed) return 0;
    // A list that parses is always complete, UTF-8, one line per entry.
    if (parsed->names.size() != static_cast<std::size_t>(kao::text::kNameCount)) __builtin_trap();
    for (const auto& name : parsed->names) {
        if (kao::text::FirstInvalidUtf8(name)) __builtin_trap();
        if (name.find('\n') != std::string::npos) __builtin_trap();
    }
    return 0;
}
