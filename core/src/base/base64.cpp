/*
 * Wraps OpenSSL's block coder, with the checks on alphabet and padding done before decoding, and
 * trims its output to the real length.
 */
#include "base/base64.hpp"

#include <openssl/evp.h>

namespace tarvex {

namespace {

bool in_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::optional<std::vector<unsigned char>> base64_decode(std::string_view text) {
    // At most two '=' are taken off; a third stays in the body and fails the alphabet test.
    std::size_t pad = 0;
    while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
    const std::string_view body = text.substr(0, text.size() - pad);
    for (char c : body)
        if (!in_alphabet(c)) return std::nullopt;
    // A lone trailing character can't carry a byte; padding only fills the last group.
    if (body.size() % 4 == 1) return std::nullopt;
    // Padding, if given, must be complete: "QQ==" and "QQ" pass, "QQ=" doesn't.
    if (pad != 0 && (body.size() + pad) % 4 != 0) return std::nullopt;
    std::string padded(body);
    // "QQ" has 2 missing, is decoded as "QQ==" to 3 bytes and cut to 1.
    const std::size_t missing = (4 - padded.size() % 4) % 4;
    padded.append(missing, '=');
    std::vector<unsigned char> out(padded.size() / 4 * 3 + 1);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(padded.data()),
                                  static_cast<int>(padded.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    out.resize(static_cast<std::size_t>(n) - missing);
    return out;
}

std::string base64_encode(std::span<const unsigned char> bytes) {
    // Four characters per started group of three bytes, plus one for the zero byte that
    // EVP_EncodeBlock appends.
    std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace tarvex
