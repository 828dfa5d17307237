#include "platform/file_read.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace tarvex::platform {

namespace {

std::unexpected<Error> os_error(int err) { return fail(std::error_code(err, std::generic_category()).message()); }

}  // namespace

Result<UniqueFd> open_for_reading(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return os_error(errno);
    return fd;
}

Result<UniqueFd> duplicate_fd(int fd) {
    UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy) return os_error(errno);
    return copy;
}

Result<std::FILE*> read_stream_of(int fd) {
    auto dup = duplicate_fd(fd);
    if (!dup) return fail(dup.error());
    UniqueFd copy = std::move(*dup);
    std::FILE* stream = ::fdopen(copy.get(), "rb");
    if (stream == nullptr) return os_error(errno);
    copy.release();
    return stream;
}

Result<std::size_t> read_at(int fd, unsigned char* out, std::size_t n, std::uint64_t offset) {
    std::size_t have = 0;
    while (have < n) {
        const ssize_t got = ::pread(fd, out + have, n - have, static_cast<off_t>(offset + have));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return os_error(errno);
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    return have;
}

void advise_sequential(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

}  // namespace tarvex::platform
