#include "sync/classicuo_exe.hpp"

#include <system_error>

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
        const auto st = it->symlink_status(sec);
        if (sec || !std::filesystem::is_directory(st)) continue;
        if (auto found = find_classicuo_exe(it->path())) return found;
    }
    return std::nullopt;
}

}  // namespace tarvex
