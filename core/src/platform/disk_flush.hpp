#pragma once
// Waits until what was written to a file system is on the disk.
#include <filesystem>

#include "lib/error.hpp"

namespace tarvex::platform {

// Flushes the whole file system that holds `path`. Errors carry the system's text.
Status flush_file_system(const std::filesystem::path& path);

}  // namespace tarvex::platform
