/*
 * Runs a python3 script as a child with pipes on its stdin and stdout, and learns its port from
 * the first line it prints. The returned object owns the process and the stdin pipe, and stop()
 * releases both; calling it again does nothing.
 */
#include "support/fixture_process.hpp"
#include "support/temp_folder.hpp"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvex::testing {

std::string fixture_path(const std::string& rel) { return std::string(TARVEX_TESTS_DIR) + "/fixtures/" + rel; }

std::string read_fixture(const std::string& rel) { return read_text(fixture_path(rel)); }

FixtureProcess::~FixtureProcess() { stop(); }

void FixtureProcess::stop() {
    if (stdin_fd >= 0) {
        ::close(stdin_fd);
        stdin_fd = -1;
    }
    // Also keeps -1 away from kill, which would signal every process the user may reach.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // Allows about one second (50 times 20 ms) for a normal exit before the forced kill.
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        ::usleep(20000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

FixtureProcess start_fixture(const std::string& script, const std::vector<std::string>& args) {
    int out[2];
    // Close-on-exec keeps these descriptors out of other programs. A later fixture holding the
    // write end of this one's stdin would keep it from seeing EOF.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> argv_s{"python3", "-u", fixture_path(script)};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come, so the child
        // checks for that itself.
        if (::getppid() != parent) ::_exit(1);
        ::dup2(out[1], 1);
        ::dup2(in[0], 0);
        std::vector<char*> argv;
        for (auto& s : argv_s) argv.push_back(s.data());
        argv.push_back(nullptr);
        ::execvp("python3", argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    FixtureProcess p;
    p.pid = pid;
    p.stdin_fd = in[1];
    std::string line;
    pollfd pfd{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos) {
        if (::poll(&pfd, 1, 15000) <= 0) break;
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // p already owns the child, so the throw stops it on the way out.
    if (std::sscanf(line.c_str(), "PORT %d", &p.port) != 1)
        throw std::runtime_error("fixture " + script + " did not start: " + line);
    return p;
}

}  // namespace tarvex::testing
