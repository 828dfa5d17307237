#include "platform/file_hash.hpp"

#include <span>
#include <vector>

#include "base/sha256_stream.hpp"
#include "platform/file_read.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex::platform {

Result<std::string> sha256_file_hex(const std::filesystem::path& path) {
    const UniqueFd fd = TRY(open_for_reading(path));
    return sha256_fd_hex(fd.get());
}

Result<std::string> sha256_fd_hex(int fd) {
    Sha256Stream sha;
    std::vector<char> buf(1 << 20);
    TRY(read_to_end(fd, buf, [&](std::string_view block) -> Status {
        sha.update(std::span(reinterpret_cast<const unsigned char*>(block.data()), block.size()));
        return {};
    }));
    return sha.hex();
}

}  // namespace tarvex::platform
