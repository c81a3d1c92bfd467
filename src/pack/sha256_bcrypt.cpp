#include "pack/sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdlib>

namespace kao::pack {

// Windows' own SHA-256 (CNG), which uses the processor's SHA instructions where it has them.
struct Sha256::Context {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~Context()
    {
        if (hash) BCryptDestroyHash(hash);
    }
};

namespace {

constexpr ULONG kDigestBytes = 32;

BCRYPT_ALG_HANDLE Algorithm()
{
    // Opened once and kept: opening the provider costs more than hashing a picture.
    static const BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE a = nullptr;
        return BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&a, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ? a : nullptr;
    }();
    return algorithm;
}

}  // namespace

Sha256::Sha256() : context_(std::make_unique<Context>())
{
    // Without the digest there is nothing sound to return: a wrong digest would take a picture or
    // an entry for another.
    const BCRYPT_ALG_HANDLE algorithm = Algorithm();
    if (!algorithm || !BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &context_->hash, nullptr, 0, nullptr, 0, 0)))
        std::abort();
}

Sha256::~Sha256() = default;

void Sha256::add(const void* data, std::size_t n)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const ULONG piece = n > 0x40000000u ? 0x40000000u : static_cast<ULONG>(n);
        if (!BCRYPT_SUCCESS(BCryptHashData(context_->hash, const_cast<PUCHAR>(bytes), piece, 0))) std::abort();
        bytes += piece;
        n -= piece;
    }
}

std::string Sha256::hex()
{
    unsigned char digest[kDigestBytes];
    if (!BCRYPT_SUCCESS(BCryptFinishHash(context_->hash, digest, kDigestBytes, 0))) std::abort();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(kDigestBytes * 2);
    for (unsigned char b : digest) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string Sha256Hex(const void* data, std::size_t n)
{
    Sha256 h;
    h.add(data, n);
    return h.hex();
}

}  // namespace kao::pack
