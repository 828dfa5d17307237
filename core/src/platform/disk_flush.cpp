/*
 * Opens the folder only to point syncfs at its file system; a path that is no folder fails at the
 * open.
 */
#include "platform/disk_flush.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace tarvex::platform {

Status flush_file_system(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(std::error_code(errno, std::system_category()).message());
    const int rc = ::syncfs(fd);
    // Saved first, because close may change errno.
    const int err = errno;
    ::close(fd);
    if (rc != 0) return fail(std::error_code(err, std::system_category()).message());
    return {};
}

}  // namespace tarvex::platform
