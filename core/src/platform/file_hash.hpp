#pragma once
// SHA-256 of a file's content, read in blocks so that large data files are
// hashed without being held whole.
#include <filesystem>
#include <optional>
#include <string>

namespace tarvex {

// The hex digest of the file's content; none when it cannot be opened or read
// (a folder, a FIFO or other special file, a missing file, a read error).
std::optional<std::string> sha256_file_hex(const std::filesystem::path& path);
// The same for a file open for reading, from its current offset; `fd` stays the caller's.
std::optional<std::string> sha256_fd_hex(int fd);

}  // namespace tarvex
