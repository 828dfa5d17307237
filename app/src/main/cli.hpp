#pragma once
// The console mode: one command of the update engine, plain Turkish lines on
// the standard streams, exit code 0 or 1.
#include <string>

#include "sync/progress.hpp"

namespace tarvex {

// Loads the launcher context, prints the header, runs "play", "status",
// "repair" or (any other word) "update", prints the result. Runs to its end on
// the calling thread; the engine starts what threads it needs itself.
int cli_flow(const std::string& command);

// "  [{:>3}%] {:<9} {}\n" on standard output; never fails.
void print_console_progress(Progress progress);

}  // namespace tarvex
