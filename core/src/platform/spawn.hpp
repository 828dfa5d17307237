#pragma once
// Starting a program that the launcher leaves running on its own.
#include <filesystem>
#include <string>
#include <vector>
#include <sys/types.h>

#include "lib/error.hpp"

namespace tarvex::platform {

struct SpawnedProcess {
    pid_t pid = -1;
};

// Starts `exe` with no arguments in `cwd`, the environment and standard input
// inherited, standard output and error on the given descriptors and every
// other descriptor closed in the child. Nobody waits for it: a detached
// reaper collects its exit status, so it leaves no zombie behind. The error
// is the system's text.
Result<SpawnedProcess> spawn_detached(const std::filesystem::path& exe, const std::filesystem::path& cwd,
                                      int stdout_fd, int stderr_fd);

// Starts `program` (looked up in PATH when it holds no '/') with `args` as
// its argument vector, each element passed as it is: no shell ever sees them.
// Folder, environment and standard streams are inherited, every other
// descriptor is closed in the child, and nobody waits for it (reaped like
// spawn_detached). The error is the system's text.
Result<SpawnedProcess> spawn_program(const std::string& program, const std::vector<std::string>& args);

}  // namespace tarvex::platform
