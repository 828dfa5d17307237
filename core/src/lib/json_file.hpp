#pragma once
// Replacing writes of the launcher's JSON files (config.json, state.json).
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/beneath.hpp"

namespace tarvex {

// Writes `bytes` to the target's name with its extension replaced by
// "json.tmp" (config.json.tmp), then renames that over the target, as
// platform::replace_file_via does (platform/file_write.hpp).
Status replace_json_file(const std::filesystem::path& target, std::string_view bytes);
// The same for `name` in the data folder as a run opened it; no link is
// followed, the temporary file's included.
Status replace_json_file(const platform::BeneathRoot& dir, const std::string& name, std::string_view bytes);
// The name with its extension replaced by "json.tmp".
std::string json_tmp_name(const std::string& name);

}  // namespace tarvex
