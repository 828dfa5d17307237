/*
 * Derives the temporary name from the target's and passes both to the platform's replacing write,
 * relative to the open folder handle.
 */
#include "lib/json_file.hpp"

#include "platform/file_write.hpp"
#include "platform/path_text.hpp"

namespace tarvex {

namespace {

// Only the last extension is replaced and the dot is added by the call, so state.json gives
// state.json.tmp.
std::string json_tmp_name(const std::string& name) { return std::filesystem::path(name).replace_extension("json.tmp"); }

}  // namespace

Status replace_json_file(const platform::BeneathRoot& dir, const std::string& name, std::string_view bytes) {
    const std::string tmp = json_tmp_name(name);
    return platform::replace_file_at(dir.fd.get(), name, tmp, platform::path_text(dir.path / tmp), bytes);
}

}  // namespace tarvex
