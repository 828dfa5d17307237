#pragma once
// Reading the head lines the HTTP client hands a head callback, one at a time.
#include <optional>
#include <string_view>

namespace tarvex::platform {

// True when `line` begins with `lower_prefix` in any letter case.
bool head_line_is(std::string_view line, std::string_view lower_prefix);

// The code of a status line ("HTTP/1.1 302 Found"), 0 when it has none;
// nothing for any other line. Each redirect or interim reply starts anew.
std::optional<long> head_status(std::string_view line);

}  // namespace tarvex::platform
