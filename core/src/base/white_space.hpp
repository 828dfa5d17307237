#pragma once
// Trimming by the Unicode White_Space property (not just ASCII blanks): an
// account or host pasted with a no-break space still counts as blank.
#include <string_view>
#include <vector>

namespace tarvex {

// `s` without leading and trailing White_Space characters. Bytes that are not
// valid UTF-8 count as text, never as space.
std::string_view trim_white_space(std::string_view s);

// The pieces of `s` between runs of White_Space characters, none of them
// empty; bytes that are not valid UTF-8 count as text here too.
std::vector<std::string_view> split_at_white_space(std::string_view s);

}  // namespace tarvex
