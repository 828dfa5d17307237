#pragma once
// One progress report of an update run and the callback that receives it.
#include <cstdint>
#include <functional>
#include <string>

namespace tarvex {

struct Progress {
    std::string phase;  // "manifest", "client", "base", "patch" or "ready"
    std::string label;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const Progress&) const = default;
};

// Must be safe to call from any thread; a run never calls it twice at once.
using ProgressFn = std::function<void(Progress)>;

}  // namespace tarvex
