#pragma once
// Standard base64 (RFC 4648 alphabet), strictly: padding optional, nothing
// else but the alphabet allowed.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

std::optional<std::vector<unsigned char>> base64_decode(std::string_view text);
std::string base64_encode(std::span<const unsigned char> bytes);

}  // namespace tarvex
