#pragma once
// UTF-8 checks. File names and environment values on Linux are bytes, while
// the launcher's records and messages are UTF-8.
#include <string>
#include <string_view>

namespace tarvex {

bool is_valid_utf8(std::string_view s);

// The bytes with every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace tarvex
