#include "platform/file_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

#include "platform/system_error.hpp"

namespace tarvex::platform {

namespace {

Result<std::optional<FileLock>> lock_open(UniqueFd fd) {
    if (!fd) return fail(last_error());
    for (;;) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return FileLock{std::move(fd)};
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return std::optional<FileLock>();
        return fail(last_error());
    }
}

}  // namespace

Result<std::optional<FileLock>> try_lock_file_at(int dir_fd, const std::string& name) {
    return lock_open(UniqueFd(::openat(dir_fd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644)));
}

}  // namespace tarvex::platform
