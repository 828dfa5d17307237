#include "platform/whole_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/file_read.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_all(int fd) {
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace

std::optional<std::string> read_whole_file(const fs::path& path) {
    const auto fd = platform::open_for_reading(path);
    if (!fd) return std::nullopt;
    return read_all(fd->get());
}

std::optional<std::string> read_whole_file_at(int dir_fd, const std::string& name) {
    const auto fd = platform::open_regular_at(dir_fd, name, platform::LastLink::follow, name);
    if (!fd) return std::nullopt;
    return read_all(fd->get());
}

}  // namespace tarvex
