/*
 * Converts bytes to hex text and single hex digits back to numbers, and hashes with SHA-256
 * through OpenSSL's one-shot call.
 */
#include "base/hex.hpp"

#include <openssl/evp.h>

#include "base/error.hpp"

namespace tarvex {

// Appends to out and keeps what it holds. High half first: 0x3F becomes "3f".
void push_hex(std::span<const unsigned char> bytes, std::string& out) {
    static constexpr char digits[] = "0123456789abcdef";
    out.reserve(out.size() + bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
}

std::string hex_digest(std::span<const unsigned char> bytes) {
    std::string out;
    push_hex(bytes, out);
    return out;
}

std::string sha256_hex(std::span<const unsigned char> bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // A failed digest stops the program, so callers get 64 digits or nothing.
    if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1) fatal("sha256 hesaplanamadı");
    return hex_digest(std::span(md, len));
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Callers test for a negative result, as 0 is a valid digit.
    return -1;
}

}  // namespace tarvex
