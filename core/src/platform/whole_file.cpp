#include "platform/whole_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/unique_fd.hpp"

namespace tarvex {

namespace fs = std::filesystem;

std::optional<std::string> read_whole_file(const fs::path& path) {
    const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace tarvex
