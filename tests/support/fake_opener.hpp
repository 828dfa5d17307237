#pragma once
// Stands in for the desktop's opener (xdg-open) for one test: a script of that
// name first in PATH records the argument vector of every start, one file per
// start, so a test sees exactly what the launcher handed over.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvex::testing {

struct FakeOpener {
    std::filesystem::path dir;

    FakeOpener();   // installs itself in PATH
    ~FakeOpener();  // removes its folder (PATH stays; the test process ends)

    // Argument vectors of the starts seen so far (program name left out).
    std::vector<std::vector<std::string>> starts() const;
    // Waits until at least `n` starts were recorded (or `limit` passed).
    std::vector<std::vector<std::string>> wait_for(std::size_t n,
                                                   std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
};

}  // namespace tarvex::testing
