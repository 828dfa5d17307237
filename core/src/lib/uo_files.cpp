/*
 * Builds a map of a folder's plain files under lower-cased names, and answers single lookups by
 * building that map again.
 */
#include "lib/uo_files.hpp"

#include <system_error>

#include "base/ascii_case.hpp"
#include "base/utf8.hpp"
#include "platform/file_info.hpp"
#include "platform/path_text.hpp"

namespace tarvex {

UoFiles list_uo_files(const std::filesystem::path& dir) {
    UoFiles files;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    // An error while stepping ends the loop without being reported, and the entries gathered so
    // far are returned.
    for (; !ec && it != end; it.increment(ec)) {
        const auto& path = it->path();
        auto info = platform::link_info(path);
        // link_info describes the entry itself, so a symbolic link is seen as one and skipped.
        if (!info || info->is_link || !info->is_regular) continue;
        auto key = to_ascii_lower(lossy_utf8(path.filename().native()));
        // A later entry with the same key replaces the earlier one.
        files.insert_or_assign(std::move(key), UoFile{path, info->size});
    }
    return files;
}

std::optional<std::filesystem::path> find_uo_file(const std::filesystem::path& dir, std::string_view name) {
    auto files = list_uo_files(dir);
    auto it = files.find(to_ascii_lower(name));
    if (it == files.end()) return std::nullopt;
    return it->second.path;
}

}  // namespace tarvex
