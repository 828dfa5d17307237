#pragma once
// Whole-file reads.
#include <string>

#include "base/error.hpp"
#include "platform/file_read.hpp"

namespace tarvex::platform {

// The whole file `name` in the open folder `dir_fd`; an error when it is
// missing, is no regular file (a FIFO never blocks the read) or cannot be
// read. A link at `name` is followed, or with LastLink::refuse an error.
Result<std::string> read_whole_file_at(int dir_fd, const std::string& name, LastLink last = LastLink::follow);

}  // namespace tarvex::platform
