#include "platform/link_or_copy.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_read.hpp"
#include "platform/file_write.hpp"
#include "platform/system_error.hpp"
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
    if (ec) return fail(from_error_code(ec));
    return Placement::copy;
}

namespace {

Status copy_bytes(int from, int to) {
    char buf[1 << 16];
    return read_to_end(from, buf, [to](std::string_view block) { return write_all(to, block); });
}

}  // namespace

Result<Placement> link_or_copy_at(const std::filesystem::path& source, int dir_fd, const std::string& name) {
    if (::linkat(AT_FDCWD, source.c_str(), dir_fd, name.c_str(), 0) == 0) return Placement::link;
    const UniqueFd in = TRY(open_for_reading(source));
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return fail(last_error());
    // O_EXCL: an entry that appeared meanwhile (a link into someone else's
    // file) is refused, never written through.
    UniqueFd out(
        ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777));
    if (!out) return fail(last_error());
    auto copied = copy_bytes(in.get(), out.get());
    if (copied) copied = close_written(std::move(out));
    if (!copied) {
        ::unlinkat(dir_fd, name.c_str(), 0);
        return fail(copied.error());
    }
    return Placement::copy;
}

}  // namespace tarvex::platform
