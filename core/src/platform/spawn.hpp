#pragma once
// Starting a program that the launcher leaves running on its own.
//
// Every child starts as a fresh program would: the signals whose disposition
// the launcher changes for itself (it ignores SIGPIPE) are back at their
// defaults, no signal is blocked, and no descriptor beyond the standard three
// is inherited.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <sys/types.h>

#include "base/error.hpp"

namespace tarvex::platform {

struct SpawnedProcess {
    pid_t pid = -1;
};

struct SpawnSpec {
    // Looked up in PATH when it holds no '/'.
    std::string program;
    // The whole argument vector; empty: just `program`.
    std::vector<std::string> argv;
    // The working folder; empty: inherited.
    std::filesystem::path cwd;
    // The working folder by an open handle (wins over `cwd`): the child
    // changes into the folder itself, whatever its name now leads to, and a
    // relative `program` is found there.
    int cwd_fd = -1;
    // Standard output and error; -1: inherited.
    int stdout_fd = -1;
    int stderr_fd = -1;
    // A session of its own, so that the child outlives this process's.
    bool new_session = false;
};

// Nobody waits for the child: a detached reaper collects its exit status, so
// it leaves no zombie behind. The error is the system's text.
Result<SpawnedProcess> spawn(const SpawnSpec& spec);

// Starts `exe` with no arguments in `cwd`, the environment and standard input
// inherited, standard output and error on the given descriptors.
Result<SpawnedProcess> spawn_detached(const std::filesystem::path& exe, const std::filesystem::path& cwd, int stdout_fd,
                                      int stderr_fd);

// Starts `program` with `args` after it, each element passed as it is: no
// shell ever sees them. Folder, environment and standard streams are
// inherited.
Result<SpawnedProcess> spawn_program(const std::string& program, const std::vector<std::string>& args);

// The program `name` would start as: itself when it holds a '/', else the
// first executable file of that name in PATH; none when there is no such file.
std::optional<std::filesystem::path> find_program(const std::string& name);

}  // namespace tarvex::platform
