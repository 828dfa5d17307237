#pragma once
// Whole-file reads.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/file_write.hpp"

namespace tarvex {

// The whole file, or none when it is missing or cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Replacing a file through a temporary one that the caller names.
using platform::replace_file_via;

}  // namespace tarvex
