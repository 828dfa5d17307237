#include "phone/phone_token.hpp"

#include <array>

#include "base/hex.hpp"
#include "platform/random.hpp"

namespace tarvex {

Result<std::string> new_phone_token() {
    std::array<unsigned char, 16> bytes{};
    TRY(platform::fill_random(bytes));
    return hex_digest(bytes);
}

}  // namespace tarvex
