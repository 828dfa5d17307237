/*
 * Starts an Xvfb child process that picks a free display itself and reports its number through a
 * pipe. The Xvfb object owns the process and ends it on destruction.
 */
#include "support/xvfb.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tarvex::testing {

Xvfb::~Xvfb() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        // Waiting reaps the child and makes sure it is gone before the destructor returns.
        waitpid(pid, nullptr, 0);
    }
}

bool start_xvfb(Xvfb& out) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl() would send no death signal, so the child checks for
        // that itself.
        if (getppid() != parent) _exit(127);
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        const std::string fd = std::to_string(fds[1]);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
              "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end open, read() would never see the end of the pipe if Xvfb quit
    // early.
    close(fds[1]);
    // Stored before the wait, so the destructor also ends a server that never reports a display.
    out.pid = pid;
    // Xvfb writes the display number it took, then a line feed.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The 20 seconds apply to each byte. "12" and a line feed give the display ":12".
    while (poll(&p, 1, 20000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) return false;
    out.display = ":" + number;
    return true;
}

}  // namespace tarvex::testing
