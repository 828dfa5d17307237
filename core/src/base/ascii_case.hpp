#pragma once
// Names of the Ultima Online folder are compared without regard to ASCII case
// only: 'A'..'Z' against 'a'..'z'; every other byte must match exactly.
#include <string>
#include <string_view>

namespace tarvex {

std::string to_ascii_lower(std::string_view s);
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace tarvex
