#pragma once
// Trimming by the Unicode White_Space property (not just ASCII blanks): an
// account or host pasted with a no-break space still counts as blank.
#include <string_view>

namespace tarvex {

// `s` without leading and trailing White_Space characters. Bytes that are not
// valid UTF-8 count as text, never as space.
std::string_view trim_white_space(std::string_view s);

}  // namespace tarvex
