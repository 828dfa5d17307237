#pragma once
// The shell's task runtime: every task gets a thread of its own that nobody
// joins. Commands may block for minutes on the launcher lock, so a fixed
// pool would hold up the quick commands behind them.
#include <functional>

#include "base/error.hpp"

namespace tarvex::shell {

Status spawn_detached(std::function<void()> task);

}  // namespace tarvex::shell
