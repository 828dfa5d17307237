#pragma once
// The shell's file and folder picker ("dialog|open"), a native dialog over
// the calling window. Options: directory, multiple, title, defaultPath.
// Answers the chosen path (a list when several may be chosen), or null when
// the player cancels.
#include "shell/shell.hpp"

namespace tarvex::shell {

ShellComponent folder_dialog_component();

}  // namespace tarvex::shell
