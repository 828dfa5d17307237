#pragma once
// An exclusive advisory lock (flock) on a file, held while the value lives.
// The system releases it when the process ends in any way, kill -9 included,
// so a lock never outlives its holder.
#include <optional>
#include <string>

#include "base/error.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex::platform {

struct FileLock {
    UniqueFd fd;
};

// Opens (creating when missing, never following a link, never writing) `name`
// in the open folder `dir_fd` and takes the lock without waiting. None when
// another open file holds it, in this process or another. Errors carry the
// system's text only.
Result<std::optional<FileLock>> try_lock_file_at(int dir_fd, const std::string& name);

}  // namespace tarvex::platform
