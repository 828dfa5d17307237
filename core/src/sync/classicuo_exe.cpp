/*
 * Two recursive searches return the first regular file named CLASSICUO_EXE, one by path, the other
 * through open folder descriptors. The second opens folders by descriptor and entry name alone;
 * `shown` only builds the returned path.
 */
#include "sync/classicuo_exe.hpp"

#include <system_error>

#include "platform/file_info.hpp"
#include "platform/folder_entries.hpp"

namespace tarvex {

std::optional<std::filesystem::path> find_classicuo_exe(const std::filesystem::path& dir) {
    std::error_code ec;
    const std::filesystem::path here = dir / CLASSICUO_EXE;
    if (std::filesystem::is_regular_file(here, ec)) return here;
    std::filesystem::directory_iterator it(dir, ec), end;
    if (ec) return std::nullopt;
    for (; it != end; it.increment(ec)) {
        if (ec) return std::nullopt;
        std::error_code sec;
        // symlink_status describes the link itself, so a linked folder is skipped and a cycle of
        // links cannot make the recursion endless.
        const auto st = it->symlink_status(sec);
        if (sec || !std::filesystem::is_directory(st)) continue;
        if (auto found = find_classicuo_exe(it->path())) return found;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find_classicuo_exe_at(int dir_fd, const std::filesystem::path& shown) {
    // A link at the executable's own name counts, as in the search by path.
    if (const auto info = platform::entry_info_followed_at(dir_fd, CLASSICUO_EXE); info && info->is_regular)
        return shown / CLASSICUO_EXE;
    for (const platform::FolderEntry& e : platform::folder_entries(dir_fd)) {
        if (!e.is_dir) continue;
        const platform::UniqueFd sub = platform::open_entry_folder(dir_fd, e.name);
        if (!sub) continue;
        // With `shown` as `/c` and an entry `bin`, an executable directly inside comes back as
        // `/c/bin/ClassicUO.exe`.
        if (auto found = find_classicuo_exe_at(sub.get(), shown / e.name)) return found;
    }
    return std::nullopt;
}

}  // namespace tarvex
