#pragma once
// The one way in which digests and other bytes become lower-case hex text.
#include <span>
#include <string>
#include <string_view>

namespace tarvex {

void push_hex(std::span<const unsigned char> bytes, std::string& out);
// The value of one hex digit (either case), or -1.
int hex_digit_value(char c);

std::string hex_digest(std::span<const unsigned char> bytes);
std::string sha256_hex(std::span<const unsigned char> bytes);
inline std::string sha256_hex(std::string_view bytes) {
    return sha256_hex(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

}  // namespace tarvex
