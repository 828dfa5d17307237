#pragma once
// Reading parts of an open file. Errors carry the system's text only.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/error.hpp"

namespace tarvex::platform {

// Up to `n` bytes at `offset` into `out`; fewer only at the end of the file.
Result<std::size_t> read_at(int fd, unsigned char* out, std::size_t n, std::uint64_t offset);

// Tells the kernel that `fd` will be read from start to end (more read-ahead).
void advise_sequential(int fd);

}  // namespace tarvex::platform
