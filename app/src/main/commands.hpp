#pragma once
// The window's native side as the shell sees it: the set-up step, run once
// before any page call is served, and the command hook for every page call.
#include "base/error.hpp"
#include "shell/shell_app.hpp"

namespace tarvex {

// Loads the launcher context and registers the single AppState with `app`.
// An error here is fatal for the window: no command may be served.
Status setup_app(shell::AppHandle app);

// Takes one page call. False when the name is none of the launcher's
// commands (the shell then rejects it with "Command {} not found"); true
// when the call was taken and will be answered exactly once.
bool dispatch_command(shell::CallRecord call);

}  // namespace tarvex
