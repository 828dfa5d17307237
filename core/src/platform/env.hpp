#pragma once
// Environment values. A value that is not valid UTF-8 reads as unset where
// text is asked for; `env_raw` gives the bytes as the system holds them.
#include <optional>
#include <string>
#include <string_view>

namespace tarvex::platform {

std::optional<std::string> env_raw(const char* name);
std::optional<std::string> env_text(const char* name);

}  // namespace tarvex::platform
