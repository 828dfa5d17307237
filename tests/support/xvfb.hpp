#pragma once
// A private X server for one test: Xvfb on a display number it picks itself
// (so parallel tests never collide), stopped on destruction.
#include <string>
#include <sys/types.h>

namespace tarvex::testing {

struct Xvfb {
    pid_t pid = -1;
    std::string display;  // ":N"

    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb();
};

// Empty display when Xvfb is not installed or did not start.
bool start_xvfb(Xvfb& out);

}  // namespace tarvex::testing
