#pragma once
// Whole-file reads and replacing writes of the launcher's JSON files.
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

// Writes `bytes` to the target's name with its extension replaced by
// "json.tmp" (config.json.tmp), then renames that over the target, as
// platform::replace_file_via does (platform/file_write.hpp).
Status replace_file(const std::filesystem::path& target, std::string_view bytes);
// The same with the temporary file named by the caller.
using platform::replace_file_via;

}  // namespace tarvex
