#include "lib/json_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace tarvex {

namespace fs = std::filesystem;

namespace {

std::unexpected<Error> os_error(int err) { return fail(std::system_category().message(err)); }

}  // namespace

std::optional<std::string> read_whole_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

Status replace_file(const fs::path& target, std::string_view bytes) {
    fs::path tmp = target;
    tmp.replace_extension("json.tmp");
    return replace_file_via(target, tmp, bytes);
}

Status replace_file_via(const fs::path& target, const fs::path& tmp, std::string_view bytes) {
    if (target.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return fail(ec.message());
    }
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return os_error(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return os_error(err);
        }
        done += static_cast<std::size_t>(n);
    }
    // On disk before the rename, so a crash cannot leave an empty target.
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return os_error(err);
    }
    if (::close(fd) != 0) return os_error(errno);
    if (::rename(tmp.c_str(), target.c_str()) != 0) return os_error(errno);
    return {};
}

}  // namespace tarvex
