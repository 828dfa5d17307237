#include "platform/spawn.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/system_error.hpp"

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

struct FileActions {
    posix_spawn_file_actions_t actions;
    int rc;
    FileActions() : rc(posix_spawn_file_actions_init(&actions)) {}
    ~FileActions() {
        if (rc == 0) posix_spawn_file_actions_destroy(&actions);
    }
};

struct Attributes {
    posix_spawnattr_t attr;
    int rc;
    Attributes() : rc(posix_spawnattr_init(&attr)) {}
    ~Attributes() {
        if (rc == 0) posix_spawnattr_destroy(&attr);
    }
};

// What the launcher changes for itself and a child must not inherit: it
// ignores SIGPIPE (launcher_main), and its threads may block signals. Caught
// signals are reset by the start itself.
int child_signal_state(posix_spawnattr_t& attr, short& flags) {
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&empty);
    int rc = posix_spawnattr_setsigdefault(&attr, &defaults);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &empty);
    flags |= POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    return rc;
}

bool is_executable_file(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

}  // namespace

Result<SpawnedProcess> spawn(const SpawnSpec& spec) {
    FileActions fa;
    if (fa.rc != 0) return fail(from_errno(fa.rc));
    int rc = 0;
    if (spec.stdout_fd >= 0) rc = posix_spawn_file_actions_adddup2(&fa.actions, spec.stdout_fd, STDOUT_FILENO);
    if (rc == 0 && spec.stderr_fd >= 0)
        rc = posix_spawn_file_actions_adddup2(&fa.actions, spec.stderr_fd, STDERR_FILENO);
    // The folder handle is used before the descriptors beyond the three are closed.
    if (rc == 0 && spec.cwd_fd >= 0)
        rc = posix_spawn_file_actions_addfchdir_np(&fa.actions, spec.cwd_fd);
    else if (rc == 0 && !spec.cwd.empty())
        rc = posix_spawn_file_actions_addchdir_np(&fa.actions, spec.cwd.c_str());
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&fa.actions, STDERR_FILENO + 1);

    Attributes at;
    if (at.rc != 0) return fail(from_errno(at.rc));
    short flags = 0;
    if (rc == 0) rc = child_signal_state(at.attr, flags);
    if (spec.new_session) flags |= POSIX_SPAWN_SETSID;
    if (rc == 0) rc = posix_spawnattr_setflags(&at.attr, flags);

    std::vector<std::string> args = spec.argv;
    if (args.empty()) args.push_back(spec.program);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (rc == 0) rc = posix_spawnp(&pid, spec.program.c_str(), &fa.actions, &at.attr, argv.data(), environ);
    if (rc != 0) return fail(from_errno(rc));
    reap_in_background(pid);
    return SpawnedProcess{pid};
}

Result<SpawnedProcess> spawn_detached(const std::filesystem::path& exe, const std::filesystem::path& cwd, int stdout_fd,
                                      int stderr_fd) {
    // Resolved before the child changes folder; a path, never a PATH search.
    std::error_code ec;
    const std::string path = std::filesystem::absolute(exe, ec).string();
    return spawn({.program = path, .argv = {path}, .cwd = cwd, .stdout_fd = stdout_fd, .stderr_fd = stderr_fd});
}

Result<SpawnedProcess> spawn_program(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawn({.program = program, .argv = std::move(argv), .cwd = {}});
}

std::optional<std::filesystem::path> find_program(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (is_executable_file(name)) return std::filesystem::path(name);
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const auto colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : std::string(dir)) / name;
        if (is_executable_file(candidate)) return candidate;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace tarvex::platform
