#include "pack/sha256.h"

#include <openssl/evp.h>

#include <cstdlib>

namespace kao::pack {

struct Sha256::Context {
    EVP_MD_CTX* md = nullptr;
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>())
{
    context_->md = EVP_MD_CTX_new();
    // Without a context or the digest there is nothing sound to return: a wrong digest would
    // take a picture or an entry for another.
    if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) std::abort();
}

Sha256::~Sha256() = default;

void Sha256::add(const void* data, std::size_t n)
{
    if (n > 0 && EVP_DigestUpdate(context_->md, data, n) != 1) std::abort();
}

std::string Sha256::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->md, digest, &length) != 1) std::abort();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += kDigits[digest[i] >> 4];
        out += kDigits[digest[i] & 15];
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
