#pragma once
// The shell's built-in operations: events, the window and the application.
#include <memory>

#include "shell/shell_state.hpp"

namespace tarvex::shell {

ShellOps core_operations(const std::shared_ptr<ShellState>& state);

}  // namespace tarvex::shell
