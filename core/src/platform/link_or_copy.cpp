#include "platform/link_or_copy.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/file_read.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex::platform {

Result<Placement> link_or_copy(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::error_code ec;
    std::filesystem::create_hard_link(source, target, ec);
    if (!ec) return Placement::link;
    // copy_options::none refuses an existing target, so nothing that appeared
    // meanwhile (a link into someone else's file) is written through.
    ec.clear();
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, ec);
    if (ec) return fail(ec.message());
    return Placement::copy;
}

namespace {

std::unexpected<Error> sys_fail(int err) { return fail(std::generic_category().message(err)); }

Status copy_bytes(int from, int to) {
    char buf[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return sys_fail(errno);
        if (got == 0) return {};
        for (ssize_t done = 0; done < got;) {
            const ssize_t n = ::write(to, buf + done, static_cast<std::size_t>(got - done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return sys_fail(errno);
            done += n;
        }
    }
}

}  // namespace

Result<Placement> link_or_copy_at(const std::filesystem::path& source, int dir_fd, const std::string& name) {
    if (::linkat(AT_FDCWD, source.c_str(), dir_fd, name.c_str(), 0) == 0) return Placement::link;
    auto opened = open_for_reading(source);
    if (!opened) return fail(opened.error());
    const UniqueFd in = std::move(*opened);
    struct stat st{};
    if (::fstat(in.get(), &st) != 0) return sys_fail(errno);
    // O_EXCL: an entry that appeared meanwhile (a link into someone else's
    // file) is refused, never written through.
    UniqueFd out(::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          st.st_mode & 07777));
    if (!out) return sys_fail(errno);
    auto copied = copy_bytes(in.get(), out.get());
    if (copied && ::close(out.release()) != 0) copied = sys_fail(errno);
    if (!copied) {
        ::unlinkat(dir_fd, name.c_str(), 0);
        return fail(copied.error());
    }
    return Placement::copy;
}

}  // namespace tarvex::platform
