#pragma once
// Creating a file fresh: a temporary file that is written and then renamed
// over its target, or a file written in place (the game's log, side files).
//
// The file is always new: whatever stands at its name is removed first (a
// symbolic or hard link is unlinked, never followed, so nothing is written
// into the file it points to), and the file is then created with
// O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC. A directory at the name is an
// error that names it ("<name> bir klasör, yerine dosya yazılmaz") and is
// left as it is; every other failure carries the system's text only. Every
// writer of a new file in the program creates it through here.
#include <filesystem>
#include <string>
#include <sys/types.h>

#include "base/error.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex::platform {

// `path`'s folder must exist; it is used as given (the caller decides which
// folders may be links). Returns a descriptor open for writing only.
Result<UniqueFd> create_fresh_file(const std::filesystem::path& path, mode_t mode = 0644);

// The same for `name` (one path component) inside the open folder `dir_fd`.
// `shown` is how the file is named in errors.
Result<UniqueFd> create_fresh_file_at(int dir_fd, const std::string& name, const std::string& shown,
                                      mode_t mode = 0644);

}  // namespace tarvex::platform
