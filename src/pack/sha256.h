#pragma once
// SHA-256 through OpenSSL's libcrypto (Windows' own CNG there), which uses the processor's SHA
// instructions where it has them: a pack checks the digest of every picture it holds and of
// every entry it replaces, and Qt's portable digest took longer than the rest of an apply's
// reading together.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kao::pack {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const void* data, std::size_t n);
    // The digest as 64 lower-case hex digits; the object is done with.
    std::string hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The hex digest of n bytes at data.
std::string Sha256Hex(const void* data, std::size_t n);

}  // namespace kao::pack
