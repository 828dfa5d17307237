#include "platform/folder_entries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/unique_fd.hpp"

namespace tarvex::platform {

std::vector<FolderEntry> folder_entries(int dir_fd) {
    std::vector<FolderEntry> out;
    // fdopendir takes the descriptor over, so it gets its own.
    UniqueFd own(::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!own) return out;
    DIR* dir = ::fdopendir(own.get());
    if (dir == nullptr) return out;
    own.release();
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        out.push_back(FolderEntry{name, S_ISREG(st.st_mode), S_ISDIR(st.st_mode)});
    }
    ::closedir(dir);
    return out;
}

UniqueFd open_entry_folder(int dir_fd, const std::string& name) {
    return UniqueFd(::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace tarvex::platform
