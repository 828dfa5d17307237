/*
 * Feeds byte pieces into one OpenSSL digest context, started on construction and closed when the
 * hex text is requested; any OpenSSL failure goes to `fatal`.
 */
#include "base/sha256_stream.hpp"

#include <openssl/evp.h>

#include "base/hex.hpp"
#include "base/error.hpp"

namespace tarvex {

Sha256Stream::Sha256Stream() : ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) fatal("SHA-256 başlatılamadı");
}

void Sha256Stream::update(std::span<const unsigned char> bytes) {
    if (EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1) fatal("SHA-256 hesaplanamadı");
}

std::string Sha256Stream::hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) fatal("SHA-256 hesaplanamadı");
    // Only the `len` bytes written are encoded: 32 for SHA-256, giving 64 hex digits.
    return hex_digest(std::span(md, len));
}

}  // namespace tarvex
