#include "os/code_page.h"

#include <windows.h>

#include <string>

namespace kao::os {
namespace {

// Bytes of the UTF-8 sequence that a lead byte begins (1 for a stray byte: it is bad alone).
std::size_t Utf8Length(unsigned char lead)
{
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Whole input or nothing: the UTF-16 text, or false when a sequence cannot be read.
bool ToWide(UINT page, std::string_view in, std::wstring& wide)
{
    wide.clear();
    if (in.empty()) return true;
    const int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()), nullptr, 0);
    if (n <= 0) return false;
    wide.resize(static_cast<std::size_t>(n));
    return MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()), wide.data(), n) == n;
}

// Whole input or nothing, appended to out: false when a character has no place in the page.
bool FromWide(UINT page, const std::wstring& wide, std::string& out)
{
    if (wide.empty()) return true;
    BOOL usedDefault = FALSE;
    const bool utf8 = page == CP_UTF8;
    // UTF-8 takes neither the flag nor the question; every other page is asked both.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* asked = utf8 ? nullptr : &usedDefault;
    const int n = WideCharToMultiByte(page, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, asked);
    if (n <= 0 || usedDefault) return false;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n));
    if (WideCharToMultiByte(page, flags, wide.data(), static_cast<int>(wide.size()), out.data() + at, n, nullptr, asked) != n ||
        usedDefault) {
        out.resize(at);
        return false;
    }
    return true;
}

}  // namespace

struct CodePageConverter::Impl {
    UINT from = CP_UTF8;
    UINT to = CP_UTF8;
    UINT page = 0;
    bool fromUtf8 = true;

    // One character of the input at pos: its length, and whether it converts.
    bool convertOne(std::string_view in, std::size_t pos, std::size_t& length, std::string& out) const
    {
        const auto lead = static_cast<unsigned char>(in[pos]);
        if (fromUtf8) length = Utf8Length(lead);
        else length = lead >= 0x80 && IsDBCSLeadByteEx(page, lead) ? 2 : 1;
        if (pos + length > in.size()) return false;
        std::wstring wide;
        return ToWide(from, in.substr(pos, length), wide) && FromWide(to, wide, out);
    }
};

CodePageConverter::CodePageConverter(CodePage page, Direction direction) : impl_(std::make_unique<Impl>())
{
    impl_->page = static_cast<UINT>(page);
    impl_->fromUtf8 = direction == Direction::FromUtf8;
    impl_->from = impl_->fromUtf8 ? CP_UTF8 : impl_->page;
    impl_->to = impl_->fromUtf8 ? impl_->page : CP_UTF8;
}

CodePageConverter::CodePageConverter(CodePageConverter&&) noexcept = default;
CodePageConverter& CodePageConverter::operator=(CodePageConverter&&) noexcept = default;
CodePageConverter::~CodePageConverter() = default;

bool CodePageConverter::ok() const
{
    CPINFO info;
    return impl_ && GetCPInfo(impl_->page, &info) != 0;
}

CodePageConverter::Step CodePageConverter::convert(std::string_view in, std::string& out)
{
    if (!ok()) return {0, Stop::Failed};
    // Most texts convert whole in two calls; one that does not is walked a character at a time
    // to find where it stops.
    std::wstring wide;
    const std::size_t at = out.size();
    if (ToWide(impl_->from, in, wide) && FromWide(impl_->to, wide, out)) return {in.size(), Stop::Done};
    out.resize(at);
    std::size_t pos = 0;
    while (pos < in.size()) {
        std::size_t length = 1;
        if (!impl_->convertOne(in, pos, length, out)) return {pos, Stop::Bad};
        pos += length;
    }
    return {pos, Stop::Done};
}

}  // namespace kao::os
