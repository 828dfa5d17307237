/*
 * Copies environment values out as strings, with env_text filtering what env_raw finds.
 */
#include "platform/env.hpp"

#include "base/utf8.hpp"

#include <cstdlib>
#include <string_view>

namespace tarvex::platform {

std::optional<std::string> env_raw(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

// A variable set to nothing gives an empty string, not nullopt.
std::optional<std::string> env_text(const char* name) {
    auto v = env_raw(name);
    if (!v || !is_valid_utf8(*v)) return std::nullopt;
    return v;
}

}  // namespace tarvex::platform
