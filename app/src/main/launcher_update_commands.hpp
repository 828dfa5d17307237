#pragma once
// The launcher's own update: `launcher_update_check` and
// `launcher_update_apply`. Each runs as a task of its own, takes its
// arguments from the call and answers it itself (apply may never answer,
// when the installer takes over and the process ends).
#include "shell/shell_app.hpp"

namespace tarvex {

void launcher_update_check_command(shell::CallRecord call);
void launcher_update_apply_command(shell::CallRecord call);

}  // namespace tarvex
