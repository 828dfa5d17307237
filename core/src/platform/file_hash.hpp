#pragma once
// SHA-256 of a file's content, read in blocks so that large data files are
// hashed without being held whole.
#include <filesystem>
#include <string>

#include "base/error.hpp"

namespace tarvex::platform {

// The hex digest of the file's content; an error when it cannot be opened or
// read (a folder, a FIFO or other special file, a missing file, a read error).
Result<std::string> sha256_file_hex(const std::filesystem::path& path);
// The same for a file open for reading, from its current offset; `fd` stays the caller's.
Result<std::string> sha256_fd_hex(int fd);

}  // namespace tarvex::platform
