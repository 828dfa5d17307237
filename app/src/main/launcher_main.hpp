#pragma once
// The program's entry: the console mode when an argument is "--cli",
// otherwise the window.
#include <optional>
#include <string>
#include <vector>

namespace tarvex {

inline constexpr const char* DEFAULT_CLI_COMMAND = "update";

// The word after the first "--cli" (element 0 included in the scan), the
// default when "--cli" is last, or none when no element is "--cli".
std::optional<std::string> cli_command(const std::vector<std::string>& args);

// Does not return in console mode: ends the process with the command's code.
void launcher_main(int argc, char** argv);

}  // namespace tarvex
