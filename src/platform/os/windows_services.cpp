/*
 * Wraps Windows services for callers that work in UTF-8. Each function converts its UTF-8
 * arguments with Wide, calls the Win32 or shell API, and converts any text result back with Utf8.
 * The functions share no state and may be called in any order. Failures come back as nullopt, an
 * empty string or a system error number, not as exceptions.
 */
#include "os/windows_services.h"

#include "os/wide_text.h"

#include <shlobj.h>
#include <knownfolders.h>

#include <vector>

namespace kao::os {

std::optional<std::string> ReadUserRegistryString(const std::string& keyPath, const std::string& valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(keyPath).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring name = Wide(valueName);
    DWORD type = 0;
    DWORD bytes = 0;
    std::vector<wchar_t> data;
    // This first query passes no buffer and only learns the type and the size in bytes; a missing
    // value leaves rc not ERROR_SUCCESS, so the loop never runs.
    LSTATUS rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes);
    // The value may grow between the two calls.
    for (int attempt = 0; rc == ERROR_SUCCESS && attempt < 4; ++attempt) {
        // One wchar_t beyond the reported bytes leaves room for a NUL the stored data may lack;
        // each call updates bytes, so a retry after ERROR_MORE_DATA is sized for the larger value.
        data.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes);
        if (rc != ERROR_MORE_DATA) break;
    }
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    // Stored data need not end with a NUL; the text ends at the first one.
    std::wstring text(data.data(), bytes / sizeof(wchar_t));
    if (const auto nul = text.find(L'\0'); nul != std::wstring::npos) text.resize(nul);
    if (type == REG_EXPAND_SZ && !text.empty()) {
        // The sizing call's n counts the terminating NUL, which the resize below drops; when the
        // second call returns a different length, the unexpanded text is kept.
        const DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
        std::wstring expanded(n, L'\0');
        if (n > 0 && ExpandEnvironmentStringsW(text.c_str(), expanded.data(), n) == n) {
            expanded.resize(n - 1);
            text = expanded;
        }
    }
    return Utf8(text);
}

std::string DocumentsFolder()
{
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &path)) && path) folder = Utf8(path);
    CoTaskMemFree(path);
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
}

std::optional<FileAttributes> ReadFileAttributes(const std::string& path)
{
    const DWORD bits = GetFileAttributesW(Wide(path).c_str());
    if (bits == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return FileAttributes{(bits & FILE_ATTRIBUTE_READONLY) != 0, (bits & FILE_ATTRIBUTE_HIDDEN) != 0,
                          (bits & FILE_ATTRIBUTE_SYSTEM) != 0};
}

unsigned long SetAttributesNormal(const std::string& path)
{
    return SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL) ? 0 : GetLastError();
}

std::string ExecutableFolder()
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        // n equal to the buffer size means the name was cut short, so the buffer is doubled and
        // the call repeated.
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        name.resize(name.size() * 2);
    }
    const auto slash = name.find_last_of(L"\\/");
    return Utf8(slash == std::wstring::npos ? std::wstring_view() : std::wstring_view(name).substr(0, slash));
}

}  // namespace kao::os
