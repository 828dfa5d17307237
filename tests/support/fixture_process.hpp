#pragma once
// Starts a fixture server (a python3 script under tests/fixtures) for one test.
// The script prints "PORT <n>" on its first line once it listens on 127.0.0.1;
// it dies with the test process (PR_SET_PDEATHSIG) and is killed on destruction.
// Its stdin is a pipe held by this object, so it also sees EOF when we go.
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tarvex::testing {

struct FixtureProcess {
    pid_t pid = -1;
    int port = 0;
    int stdin_fd = -1;  // write end of the child's stdin

    FixtureProcess() = default;
    FixtureProcess(const FixtureProcess&) = delete;
    FixtureProcess& operator=(const FixtureProcess&) = delete;
    FixtureProcess(FixtureProcess&& o) noexcept : pid(o.pid), port(o.port), stdin_fd(o.stdin_fd) {
        o.pid = -1;
        o.stdin_fd = -1;
    }
    FixtureProcess& operator=(FixtureProcess&& o) noexcept {
        if (this != &o) {
            stop();
            pid = std::exchange(o.pid, -1);
            port = o.port;
            stdin_fd = std::exchange(o.stdin_fd, -1);
        }
        return *this;
    }
    ~FixtureProcess();

    void stop();
};

// Runs `python3 <TARVEX_TESTS_DIR>/fixtures/<script> <args...>`; fails the test on error.
FixtureProcess start_fixture(const std::string& script, const std::vector<std::string>& args = {});

std::string fixture_path(const std::string& rel);  // <TARVEX_TESTS_DIR>/fixtures/<rel>
std::string read_fixture(const std::string& rel);  // that file's bytes

}  // namespace tarvex::testing
