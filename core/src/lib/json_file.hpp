#pragma once
// Whole-file reads and replacing writes of the launcher's JSON files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/error.hpp"

namespace tarvex {

// The whole file, or none when it is missing or cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Writes `bytes` to the target's name with its extension replaced by
// "json.tmp" (config.json.tmp), then renames that over the target, so the
// target holds either its old or its new content. The temporary file is
// always created new (platform/temp_file.hpp): a link at its name is removed,
// never written through. The parent folder is created when missing. Errors carry the system's text only; the temporary
// file is left behind when writing or renaming fails.
Status replace_file(const std::filesystem::path& target, std::string_view bytes);
// The same with the temporary file named by the caller.
Status replace_file_via(const std::filesystem::path& target, const std::filesystem::path& tmp,
                        std::string_view bytes);

}  // namespace tarvex
