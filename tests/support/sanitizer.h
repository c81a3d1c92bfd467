#pragma once
// Whether this build runs under the address sanitizer, whose shadow memory needs more address
// space than a test's limit (ulimit -v) leaves: such a test skips with kNoAddressLimitReason.

namespace kao::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

inline constexpr const char* kNoAddressLimitReason =
    "the address sanitizer's shadow memory needs the address space a limit takes away";

}  // namespace kao::testing
