#pragma once
// Whole-line writes to the standard streams, safe from any thread. A missing
// or closed stream swallows the text without error.
#include <string_view>

namespace tarvex {

void console_out(std::string_view line);
void console_err(std::string_view line);

}  // namespace tarvex
