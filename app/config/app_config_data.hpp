#pragma once
// The configuration (app.json, its version filled in from the project's) and
// the capability (capabilities/main.json) as compiled into the program.
#include <cstdint>
#include <span>

namespace tarvex {

extern const std::span<const std::uint8_t> APP_CONFIG_JSON;
extern const std::span<const std::uint8_t> MAIN_CAPABILITY_JSON;

}  // namespace tarvex
