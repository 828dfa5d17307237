#include "platform/fresh_file.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/path_text.hpp"
#include "platform/system_error.hpp"

namespace tarvex::platform {

Result<UniqueFd> create_fresh_file_at(int dir_fd, const std::string& name, const std::string& shown, mode_t mode) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return fail(fmt::format("geçersiz dosya adı: \"{}\"", shown));
    // Two tries: something may be planted again between the removal and the
    // exclusive create; a third time is an error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat st {};
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(st.st_mode)) return fail(fmt::format("{} bir klasör, yerine dosya yazılmaz", shown));
            if (::unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) return fail(last_error());
        } else if (errno != ENOENT) {
            return fail(last_error());
        }
        const int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return UniqueFd(fd);
        if (errno != EEXIST) return fail(last_error());
    }
    return fail(from_errno(EEXIST));
}

Result<UniqueFd> create_fresh_file(const std::filesystem::path& path, mode_t mode) {
    const std::string shown = path_text(path);
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return fail(last_error());
    return create_fresh_file_at(dir.get(), path.filename().string(), shown, mode);
}

}  // namespace tarvex::platform
