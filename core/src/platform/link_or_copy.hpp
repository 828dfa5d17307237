#pragma once
// Places a file as a hard link to another, or as a copy where the file system
// refuses the link (another volume, no link support).
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/error.hpp"

namespace tarvex::platform {

enum class Placement : std::uint8_t { link = 1, copy = 2 };

// `target` must not exist. Errors carry the system's text only.
Result<Placement> link_or_copy(const std::filesystem::path& source, const std::filesystem::path& target);

// The same for `name` in the open folder `dir_fd` (see platform/beneath.hpp);
// the copy is created with O_EXCL | O_NOFOLLOW and keeps the source's mode.
Result<Placement> link_or_copy_at(const std::filesystem::path& source, int dir_fd, const std::string& name);

}  // namespace tarvex::platform
