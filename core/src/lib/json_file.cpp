#include "lib/json_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "platform/temp_file.hpp"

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
    // Always a new file: a link planted at the temporary name is removed, so
    // the file it points to (the player's, for one) is never written.
    auto created = platform::create_temp_file(tmp);
    if (!created) return fail(created.error());
    platform::UniqueFd fd = std::move(*created);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return os_error(errno);
        done += static_cast<std::size_t>(n);
    }
    // On disk before the rename, so a crash cannot leave an empty target.
    if (::fsync(fd.get()) != 0) return os_error(errno);
    if (::close(fd.release()) != 0) return os_error(errno);
    if (::rename(tmp.c_str(), target.c_str()) != 0) return os_error(errno);
    return {};
}

}  // namespace tarvex
