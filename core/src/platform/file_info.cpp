/*
 * Wraps the stat calls into one FileInfo. The queries differ in how they find the entry, by path,
 * descriptor or name in an open folder, and in whether a final link is followed; from_stat
 * converts the result for all of them.
 */
#include "platform/file_info.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/system_error.hpp"

namespace tarvex::platform {

namespace {

FileInfo from_stat(const struct stat& st) {
    FileInfo info;
    // A negative size would turn into a huge number when cast to unsigned.
    info.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // tv_sec already drops the fraction toward the past; times before 1970 read as 0.
    info.mtime = st.st_mtim.tv_sec > 0 ? static_cast<std::int64_t>(st.st_mtim.tv_sec) : 0;
    info.is_link = S_ISLNK(st.st_mode);
    info.is_regular = S_ISREG(st.st_mode);
    info.is_dir = S_ISDIR(st.st_mode);
    // Drops the file type bits: 0100644 becomes 0644.
    info.mode = st.st_mode & 07777;
    return info;
}

}  // namespace

Result<FileInfo> file_info(const std::filesystem::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return fail(last_error());
    return from_stat(st);
}

Result<FileInfo> link_info(const std::filesystem::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return fail(last_error());
    return from_stat(st);
}

Result<FileInfo> fd_info(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(last_error());
    return from_stat(st);
}

Result<FileInfo> entry_info_at(int dir_fd, const std::string& name) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(last_error());
    return from_stat(st);
}

Result<FileInfo> entry_info_followed_at(int dir_fd, const std::string& name) {
    struct stat st {};
    // Without the flag a dangling link fails here, while entry_info_at still describes it.
    if (::fstatat(dir_fd, name.c_str(), &st, 0) != 0) return fail(last_error());
    return from_stat(st);
}

bool same_file_at(int dir_fd, const std::string& name, const std::filesystem::path& other) {
    struct stat a {
    }, b{};
    // Inode numbers repeat across file systems, so the device must match too. A failed lookup on
    // either side also gives false.
    return ::fstatat(dir_fd, name.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0 && ::stat(other.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace tarvex::platform
