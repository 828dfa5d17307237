#include "lib/json_file.hpp"

#include "platform/file_write.hpp"

namespace tarvex {

Status replace_json_file(const std::filesystem::path& target, std::string_view bytes) {
    std::filesystem::path tmp = target;
    tmp.replace_extension("json.tmp");
    return platform::replace_file_via(target, tmp, bytes);
}

}  // namespace tarvex
