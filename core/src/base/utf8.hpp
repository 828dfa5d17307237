#pragma once
// UTF-8 checks. File names and environment values on Linux are bytes, while
// the launcher's records and messages are UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex {

bool is_valid_utf8(std::string_view s);

// The length of the valid UTF-8 sequence that starts at s[i], or 0 when none
// does (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t utf8_sequence_length(std::string_view s, std::size_t i);

// The bytes with every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace tarvex
