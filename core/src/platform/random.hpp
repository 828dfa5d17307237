#pragma once
// Bytes from the system's random source (getrandom).
#include <span>

#include "base/error.hpp"

namespace tarvex::platform {

Status fill_random(std::span<unsigned char> out);

}  // namespace tarvex::platform
