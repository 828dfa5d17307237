#include "platform/file_write.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system_error.hpp"
#include "platform/fresh_file.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex::platform {

namespace fs = std::filesystem;

namespace {

Status write_and_close(UniqueFd fd, std::string_view bytes, bool flush) {
    TRY(write_all(fd.get(), bytes));
    if (flush) TRY(flush_to_disk(fd.get()));
    return close_written(std::move(fd));
}

}  // namespace

Status write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(last_error());
        if (n == 0) return fail("nothing was written");
        done += static_cast<std::size_t>(n);
    }
    return {};
}

Status close_written(UniqueFd fd) {
    if (::close(fd.release()) != 0) return fail(last_error());
    return {};
}

Status change_mode(int fd, mode_t mode) {
    if (::fchmod(fd, mode) != 0) return fail(last_error());
    return {};
}

void remove_file(const fs::path& path) { ::unlink(path.c_str()); }

bool remove_at(int dir_fd, const std::string& name) { return ::unlinkat(dir_fd, name.c_str(), 0) == 0; }

Status remove_entry_at(int dir_fd, const std::string& name) {
    if (::unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) return fail(last_error());
    return {};
}

Status flush_to_disk(int fd) {
    if (::fdatasync(fd) != 0) return fail(last_error());
    return {};
}

Status rename_over(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return fail(last_error());
    return {};
}

Status rename_over_at(int dir_fd, const std::string& from, const std::string& to) {
    if (::renameat(dir_fd, from.c_str(), dir_fd, to.c_str()) != 0) return fail(last_error());
    return {};
}

Status replace_file_at(int dir_fd, const std::string& target, const std::string& tmp, const std::string& shown_tmp,
                       std::string_view bytes) {
    // Another launcher on the same profile saves through the same temporary
    // name: the folder's lock keeps the two saves from removing or renaming
    // each other's file. Saves are short, so the wait is too; the system
    // drops the lock when the descriptor closes, however the process ends.
    // The lock is on a description of its own: the caller's handle stays
    // unlocked when this one closes.
    const UniqueFd folder_fd{::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!folder_fd) return fail(last_error());
    while (::flock(folder_fd.get(), LOCK_EX) != 0)
        if (errno != EINTR) return fail(last_error());
    UniqueFd created = TRY(create_fresh_file_at(folder_fd.get(), tmp, shown_tmp));
    TRY(write_and_close(std::move(created), bytes, /*flush=*/true));
    return rename_over_at(folder_fd.get(), tmp, target);
}

Status write_new_file_at(int dir_fd, const std::string& name, const std::string& shown, std::string_view bytes) {
    UniqueFd created = TRY(create_fresh_file_at(dir_fd, name, shown));
    return write_and_close(std::move(created), bytes, /*flush=*/false);
}

}  // namespace tarvex::platform
