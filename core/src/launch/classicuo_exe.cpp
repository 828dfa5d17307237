/*
 * Searches by recursion: a folder's own file is tested before its sub-folders are walked, and the
 * first hit ends the search.
 */
#include "launch/classicuo_exe.hpp"

#include <system_error>

namespace tarvex {
namespace fs = std::filesystem;

std::optional<fs::path> find_classicuo_exe(const fs::path& dir) {
    std::error_code ec;
    fs::path exe = dir / CLASSICUO_EXE;
    if (fs::is_regular_file(exe, ec)) return exe;

    fs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return std::nullopt;
        std::error_code entry_ec;
        // The link itself is examined, not its target, so a link to a parent folder cannot cause
        // endless recursion.
        const auto st = it->symlink_status(entry_ec);
        if (entry_ec || !fs::is_directory(st)) continue;
        if (auto found = find_classicuo_exe(it->path())) return found;
    }
    return std::nullopt;
}

}  // namespace tarvex
