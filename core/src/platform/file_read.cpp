#include "platform/file_read.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace tarvex::platform {

Result<std::size_t> read_at(int fd, unsigned char* out, std::size_t n, std::uint64_t offset) {
    std::size_t have = 0;
    while (have < n) {
        const ssize_t got = ::pread(fd, out + have, n - have, static_cast<off_t>(offset + have));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(std::error_code(errno, std::generic_category()).message());
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    return have;
}

void advise_sequential(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

}  // namespace tarvex::platform
