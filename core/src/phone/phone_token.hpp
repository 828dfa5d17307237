#pragma once
// The one-time token that guards a phone server's routes.
#include <span>
#include <string>

#include "base/error.hpp"

namespace tarvex {

// Two lower-case hexadecimal digits per byte, in order.
std::string hex_lower(std::span<const unsigned char> bytes);

// 32 lower-case hexadecimal digits from 16 bytes of the system's random source.
Result<std::string> new_phone_token();

}  // namespace tarvex
