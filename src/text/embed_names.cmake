# Turns the built-in names list into a C++ source: cmake -DIN=names.txt -DOUT=file.cpp -P this
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.tmp"
"// Generated from data/names.txt at build time; do not edit.
#include <cstddef>
namespace kao::text::detail {
extern const unsigned char kBuiltinNamesData[];
extern const std::size_t kBuiltinNamesSize;
const unsigned char kBuiltinNamesData[] = {
${bytes}
0};
const std::size_t kBuiltinNamesSize = ${size};
}  // namespace kao::text::detail
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
