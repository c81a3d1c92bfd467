/*
 * CodePageConverter holds one iconv descriptor, opened at construction. Each convert call resets
 * the descriptor's state and grows the output on E2BIG. It turns iconv's other errors into Stop
 * values.
 */
#include "os/code_page.h"

#include <iconv.h>

#include <cerrno>

namespace kao::os {

struct CodePageConverter::Impl {
    // (iconv_t)-1 is iconv_open's failure value, so it marks a missing descriptor, and that one is
    // never closed.
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    ~Impl()
    {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
};

CodePageConverter::CodePageConverter(CodePage page, Direction direction) : impl_(std::make_unique<Impl>())
{
    const char* name = page == CodePage::Gbk ? "CP936" : "CP950";
    impl_->cd = direction == Direction::FromUtf8 ? iconv_open(name, "UTF-8") : iconv_open("UTF-8", name);
}

CodePageConverter::CodePageConverter(CodePageConverter&&) noexcept = default;
CodePageConverter& CodePageConverter::operator=(CodePageConverter&&) noexcept = default;
CodePageConverter::~CodePageConverter() = default;

// impl_ is null after a move, so a moved-from converter reports not ok.
bool CodePageConverter::ok() const { return impl_ && impl_->cd != reinterpret_cast<iconv_t>(-1); }

CodePageConverter::Step CodePageConverter::convert(std::string_view in, std::string& out)
{
    if (!ok()) return {0, Stop::Failed};
    // Resets the shift state, so each call starts fresh whatever a stopped call left behind.
    iconv(impl_->cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    std::size_t used = out.size();
    // A double-byte character becomes at most 4 UTF-8 bytes, a UTF-8 character at most 2 bytes.
    out.resize(used + in.size() * 2 + 16);
    Step step;
    for (;;) {
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t rc = iconv(impl_->cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // The bytes written so far are kept across the loop, so a resize on E2BIG keeps them.
        used = out.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ is a bad sequence and EINVAL a cut one at the input's end; inPtr stops before
        // either.
        step.stop = errno == EILSEQ || errno == EINVAL ? Stop::Bad : Stop::Failed;
        break;
    }
    out.resize(used);
    // For example, 10 bytes in with 4 left gives 6 consumed.
    step.consumed = in.size() - inLeft;
    return step;
}

}  // namespace kao::os
