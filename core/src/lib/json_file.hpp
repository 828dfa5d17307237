#pragma once
// Replacing writes of the launcher's JSON files (config.json, state.json).
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/beneath.hpp"

namespace tarvex {

// Writes `bytes` to a file beside `name` in the data folder as a run opened
// it, named with the extension replaced by "json.tmp" (config.json.tmp),
// then renames that over `name`, as platform::replace_file_at does
// (platform/file_write.hpp). No link is followed, the temporary file's
// included.
Status replace_json_file(const platform::BeneathRoot& dir, const std::string& name, std::string_view bytes);

}  // namespace tarvex
