#pragma once
// Reading parts of an open file. Errors carry the system's text only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/error.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex::platform {

// `path` open for reading (a link is followed: for files the caller chose).
Result<UniqueFd> open_for_reading(const std::filesystem::path& path);

// A second descriptor for the same open file, close-on-exec.
Result<UniqueFd> duplicate_fd(int fd);

// A stdio stream over a duplicate of `fd`, for libraries that read through
// one; `fd` stays the caller's. An error when it cannot be made.
Result<std::FILE*> read_stream_of(int fd);

// Up to `n` bytes at `offset` into `out`; fewer only at the end of the file.
Result<std::size_t> read_at(int fd, unsigned char* out, std::size_t n, std::uint64_t offset);

// Tells the kernel that `fd` will be read from start to end (more read-ahead).
void advise_sequential(int fd);

}  // namespace tarvex::platform
