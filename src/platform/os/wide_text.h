/*
 * Converts text between UTF-8 and the UTF-16 the Windows API takes. Each direction first asks the
 * API for the output length, then converts into a buffer of exactly that size.
 */
#pragma once
// UTF-8 and the Windows API's UTF-16, for the Windows sources of this folder only.

#include <windows.h>

#include <string>
#include <string_view>

namespace kao::os {

inline std::wstring Wide(std::string_view utf8)
{
    // Empty input returns at once without calling the API, and a failed sizing call (n of 0) also
    // gives an empty result.
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

inline std::string Utf8(std::wstring_view wide)
{
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

}  // namespace kao::os
