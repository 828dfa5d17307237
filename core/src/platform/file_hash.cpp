/*
 * Feeds a file to a running SHA-256 in blocks of up to 1 MiB. The path version opens the file and
 * holds it open while the descriptor version reads.
 */
#include "platform/file_hash.hpp"

#include <cerrno>
#include <fcntl.h>
#include <span>
#include <unistd.h>
#include <vector>

#include "base/sha256_stream.hpp"
#include "platform/file_read.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex {

std::optional<std::string> sha256_file_hex(const std::filesystem::path& path) {
    const auto fd = platform::open_for_reading(path);
    if (!fd) return std::nullopt;
    return sha256_fd_hex(fd->get());
}

std::optional<std::string> sha256_fd_hex(int fd) {
    Sha256Stream sha;
    std::vector<unsigned char> buf(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        // A signal interrupted the read before any byte arrived, so repeating it loses nothing.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        sha.update(std::span(buf.data(), static_cast<std::size_t>(n)));
    }
    return sha.hex();
}

}  // namespace tarvex
