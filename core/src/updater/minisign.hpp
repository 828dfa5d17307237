#pragma once
// minisign public keys and signatures, checked with OpenSSL's Ed25519.
//
// Public key (the configured text is the base64 of this file):
//     untrusted comment: <anything>\n
//     base64("Ed" | key id (8) | Ed25519 public key (32))\n
// Signature (the feed's text is the base64 of this file):
//     untrusted comment: <anything>\n
//     base64(algorithm (2) | key id (8) | signature (64))\n
//     trusted comment: <text>\n
//     base64(signature (64) of: signature above | text)\n
// Algorithm "Ed" signs the content itself, "ED" its BLAKE2b-512 digest.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace tarvex::updater {

struct MinisignKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> public_key{};
};

// The key id as minisign prints it: the 8 bytes read as a little-endian
// number, 16 upper-case hexadecimal digits.
std::string minisign_key_id_text(const std::array<unsigned char, 8>& id);

// `text`: the base64 form of a public-key file.
Result<MinisignKey> decode_minisign_key(std::string_view text);

// `signature`: the base64 form of a signature file. Success only when the key
// ids match and both the content's and the trusted comment's signatures hold.
Status verify_minisign(const MinisignKey& key, std::string_view signature, std::span<const unsigned char> content);

}  // namespace tarvex::updater
