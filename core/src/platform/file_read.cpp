#include "platform/file_read.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <sys/stat.h>
#include <fmt/format.h>

#include "platform/path_text.hpp"

namespace tarvex::platform {

namespace {

std::unexpected<Error> os_error(int err) { return fail(std::error_code(err, std::generic_category()).message()); }

}  // namespace

Status keep_if_regular(int fd, const std::string& shown) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return os_error(errno);
    if (!S_ISREG(st.st_mode)) return fail(fmt::format("{} sıradan bir dosya değil", shown));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return os_error(errno);
    return {};
}

Result<UniqueFd> open_regular_at(int dir_fd, const std::filesystem::path& rel, LastLink last,
                                 const std::string& shown) {
    const int nofollow = last == LastLink::refuse ? O_NOFOLLOW : 0;
    UniqueFd fd(::openat(dir_fd, rel.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | nofollow));
    if (!fd) return os_error(errno);
    if (auto st = keep_if_regular(fd.get(), shown); !st) return fail(st.error());
    return fd;
}

Result<UniqueFd> open_for_reading(const std::filesystem::path& path) {
    return open_regular_at(AT_FDCWD, path, LastLink::follow, path_text(path));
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
