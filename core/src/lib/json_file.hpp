#pragma once
// Replacing writes of the launcher's JSON files (config.json, state.json).
#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace tarvex {

// Writes `bytes` to the target's name with its extension replaced by
// "json.tmp" (config.json.tmp), then renames that over the target, as
// platform::replace_file_via does (platform/file_write.hpp).
Status replace_json_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tarvex
