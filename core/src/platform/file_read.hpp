#pragma once
// Reading parts of an open file. Errors carry the system's text only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex::platform {

// Every file the launcher reads is opened through here: without blocking (a
// FIFO would otherwise hold the open for ever), and only a regular file is
// the launcher's to read; anything else is refused with
// "<shown> sıradan bir dosya değil". The descriptor is blocking again once
// it is known to be a file.
enum class LastLink : std::uint8_t { follow, refuse };

// `path` open for reading (a link is followed: for files the caller chose).
Result<UniqueFd> open_for_reading(const std::filesystem::path& path);
// `rel` below the open folder `dir_fd` (AT_FDCWD: the working folder). With
// LastLink::refuse a link as the last component is not followed (ELOOP).
Result<UniqueFd> open_regular_at(int dir_fd, const std::filesystem::path& rel, LastLink last, const std::string& shown);
// For a descriptor already open with O_NONBLOCK: fails unless it is a
// regular file, then makes it blocking again.
Status keep_if_regular(int fd, const std::string& shown);

// A second descriptor for the same open file, close-on-exec.
Result<UniqueFd> duplicate_fd(int fd);

// A stdio stream over a duplicate of `fd`, for libraries that read through
// one; `fd` stays the caller's. An error when it cannot be made.
Result<std::FILE*> read_stream_of(int fd);

// Up to `n` bytes at `offset` into `out`; fewer only at the end of the file.
Result<std::size_t> read_at(int fd, unsigned char* out, std::size_t n, std::uint64_t offset);

// Reads `fd` from its current offset to the end through `buf`, handing each
// block read to `take`. The first error, the read's or `take`'s, ends it.
Status read_to_end(int fd, std::span<char> buf, const std::function<Status(std::string_view block)>& take);

// Tells the kernel that `fd` will be read from start to end (more read-ahead).
void advise_sequential(int fd);

}  // namespace tarvex::platform
