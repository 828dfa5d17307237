#pragma once
// The console mode: one command of the update engine, plain Turkish lines on
// the standard streams, exit code 0 or 1.
#include <string>

#include "base/progress.hpp"

namespace tarvex {

// Runs `cli_flow` to its end on the calling thread; the engine starts what
// threads it needs itself.
int run_cli(const std::string& command);

// Loads the launcher context, prints the header, runs "play", "status",
// "repair" or (any other word) "update", prints the result.
int cli_flow(const std::string& command);

// "  [{:>3}%] {:<9} {}\n" on standard output; never fails.
void print_console_progress(Progress progress);

}  // namespace tarvex
