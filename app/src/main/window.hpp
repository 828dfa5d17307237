#pragma once
// The window application.
#include <string>
#include <vector>

namespace tarvex {

// Does not return: the process ends when the window closes, or with 101 when
// the window cannot be started.
[[noreturn]] void run_window(const std::vector<std::string>& args);

}  // namespace tarvex
