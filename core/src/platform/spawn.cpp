#include "platform/spawn.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <string>
#include <system_error>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tarvex::platform {

namespace {

// The one wait there is: it only takes the exit status off the table.
void reap_in_background(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // The child runs; without a reaper it only stays a zombie until we end.
    }
}

}  // namespace

Result<SpawnedProcess> spawn_detached(const std::filesystem::path& exe, const std::filesystem::path& cwd,
                                      int stdout_fd, int stderr_fd) {
    posix_spawn_file_actions_t actions;
    if (int rc = posix_spawn_file_actions_init(&actions); rc != 0) return fail(std::strerror(rc));
    int rc = posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, stderr_fd, STDERR_FILENO);
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (rc == 0) rc = posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    // Resolved before the child changes folder.
    std::error_code ec;
    const std::string path = std::filesystem::absolute(exe, ec).string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    // The launcher ignores SIGPIPE and may block signals on its threads; the
    // game starts with the defaults.
    posix_spawnattr_t attr;
    if (rc == 0) rc = posix_spawnattr_init(&attr);
    if (rc == 0) {
        sigset_t defaults, empty;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigemptyset(&empty);
        rc = posix_spawnattr_setsigdefault(&attr, &defaults);
        if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &empty);
        if (rc == 0) rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t child = -1;
        if (rc == 0) rc = posix_spawn(&child, path.c_str(), &actions, &attr, argv, environ);
        posix_spawnattr_destroy(&attr);
        pid = child;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return fail(std::strerror(rc));

    reap_in_background(pid);
    return SpawnedProcess{pid};
}

Result<SpawnedProcess> spawn_program(const std::string& program, const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    if (int rc = posix_spawn_file_actions_init(&actions); rc != 0) return fail(std::strerror(rc));
    int rc = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (rc == 0) rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return fail(std::strerror(rc));
    reap_in_background(pid);
    return SpawnedProcess{pid};
}

}  // namespace tarvex::platform
