#pragma once
// What the kernel knows of the running process: its arguments and its
// executable, for starting it again.
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace tarvex::platform {

// This process's arguments, from the kernel's copy; empty when it cannot be
// read.
std::vector<std::string> own_arguments();

// The path of the running program. The error is the system's text.
Result<std::filesystem::path> own_executable();

}  // namespace tarvex::platform
