/*
 * Spells 16 random bytes as hex for the token; a failed draw is returned as the error.
 */
#include "phone/phone_token.hpp"

#include <array>

#include "base/hex.hpp"
#include "platform/random.hpp"

namespace tarvex {

Result<std::string> new_phone_token() {
    std::array<unsigned char, 16> bytes{};
    if (auto r = platform::fill_random(bytes); !r) return std::unexpected(r.error());
    return hex_digest(bytes);
}

}  // namespace tarvex
