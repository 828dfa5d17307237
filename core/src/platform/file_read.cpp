#include "platform/file_read.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <fmt/format.h>

#include "platform/path_text.hpp"
#include "platform/system_error.hpp"

namespace tarvex::platform {

Status keep_if_regular(int fd, const std::string& shown) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(last_error());
    if (!S_ISREG(st.st_mode)) return fail(fmt::format("{} sıradan bir dosya değil", shown));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(last_error());
    return {};
}

Result<UniqueFd> open_regular_at(int dir_fd, const std::filesystem::path& rel, LastLink last,
                                 const std::string& shown) {
    const int nofollow = last == LastLink::refuse ? O_NOFOLLOW : 0;
    UniqueFd fd(::openat(dir_fd, rel.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | nofollow));
    if (!fd) return fail(last_error());
    TRY(keep_if_regular(fd.get(), shown));
    return fd;
}

Result<UniqueFd> open_for_reading(const std::filesystem::path& path) {
    return open_regular_at(AT_FDCWD, path, LastLink::follow, path_text(path));
}

Result<UniqueFd> duplicate_fd(int fd) {
    UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy) return fail(last_error());
    return copy;
}

Result<std::FILE*> read_stream_of(int fd) {
    UniqueFd copy = TRY(duplicate_fd(fd));
    std::FILE* stream = ::fdopen(copy.get(), "rb");
    if (stream == nullptr) return fail(last_error());
    copy.release();
    return stream;
}

Result<std::size_t> read_at(int fd, unsigned char* out, std::size_t n, std::uint64_t offset) {
    std::size_t have = 0;
    while (have < n) {
        const ssize_t got = ::pread(fd, out + have, n - have, static_cast<off_t>(offset + have));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(last_error());
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    return have;
}

Status read_to_end(int fd, std::span<char> buf, const std::function<Status(std::string_view block)>& take) {
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(last_error());
        if (n == 0) return {};
        TRY(take(std::string_view(buf.data(), static_cast<std::size_t>(n))));
    }
}

void advise_sequential(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

}  // namespace tarvex::platform
