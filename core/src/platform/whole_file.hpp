#pragma once
// Whole-file reads.
#include <filesystem>
#include <string>

#include "base/error.hpp"
#include "platform/file_read.hpp"

namespace tarvex::platform {

// The whole file; an error when it is missing, is no regular file (a FIFO
// never blocks the read) or cannot be read. A link is followed.
Result<std::string> read_whole_file(const std::filesystem::path& path);
// The same for `name` in the open folder `dir_fd`; with LastLink::refuse a
// link at `name` is an error, not followed.
Result<std::string> read_whole_file_at(int dir_fd, const std::string& name, LastLink last = LastLink::follow);

}  // namespace tarvex::platform
