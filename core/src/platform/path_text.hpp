#pragma once
// Paths as text: file names on Linux are bytes, the launcher's records and
// messages are UTF-8, so invalid sequences become U+FFFD.
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvex::platform {

std::string path_text(const std::filesystem::path& p);

}  // namespace tarvex::platform
