#pragma once
// File metadata as the launcher needs it: size, whole-second modification
// time and the kind of entry.
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/error.hpp"

namespace tarvex::platform {

struct FileInfo {
    std::uint64_t size = 0;
    std::int64_t mtime = 0;  // whole seconds since 1970-01-01 UTC; 0 when earlier
    bool is_link = false;    // the entry itself is a symbolic link (never with `file_info`)
    bool is_regular = false;
    bool is_dir = false;
    unsigned mode = 0;  // the permission bits (07777)
};

// Follows symbolic links. Errors carry the system's text only.
Result<FileInfo> file_info(const std::filesystem::path& p);

// Describes the entry itself; a symbolic link is not followed.
Result<FileInfo> link_info(const std::filesystem::path& p);

// The same for an open file.
Result<FileInfo> fd_info(int fd);
// The entry `name` in the open folder `dir_fd` itself; a link is not followed.
Result<FileInfo> entry_info_at(int dir_fd, const std::string& name);
// The same with a link as `name` followed.
Result<FileInfo> entry_info_followed_at(int dir_fd, const std::string& name);

// Whether the entry `name` in `dir_fd` (not followed) is the file at `other`
// (followed): one device and inode, as a hard link makes them.
bool same_file_at(int dir_fd, const std::string& name, const std::filesystem::path& other);

}  // namespace tarvex::platform
