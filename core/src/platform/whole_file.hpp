#pragma once
// Whole-file reads.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/file_write.hpp"

namespace tarvex {

// The whole file, or none when it is missing, is no regular file (a FIFO
// never blocks the read) or cannot be read. A link is followed.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);
// The same for `name` in the open folder `dir_fd`.
std::optional<std::string> read_whole_file_at(int dir_fd, const std::string& name);

// Replacing a file through a temporary one that the caller names.
using platform::replace_file_via;

}  // namespace tarvex
