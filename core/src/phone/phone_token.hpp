#pragma once
// The one-time token that guards a phone server's routes.
#include <string>

#include "base/error.hpp"

namespace tarvex {

// 32 lower-case hexadecimal digits from 16 bytes of the system's random source.
Result<std::string> new_phone_token();

}  // namespace tarvex
