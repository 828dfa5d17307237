#include "main/launcher_main.hpp"

#include <cstdio>
#include <cstdlib>

#include "main/cli.hpp"
#include "main/window.hpp"
#include "platform/signals.hpp"
#include "platform/std_streams.hpp"

namespace tarvex {

std::optional<std::string> cli_command(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--cli") continue;
        if (i + 1 < args.size()) return args[i + 1];
        return std::string(DEFAULT_CLI_COMMAND);
    }
    return std::nullopt;
}

void launcher_main(int argc, char** argv) {
    platform::hold_standard_streams();
    platform::ignore_broken_pipes();

    const std::vector<std::string> args(argv, argv + argc);
    if (auto command = cli_command(args)) {
        const int code = cli_flow(*command);
        std::fflush(stdout);
        std::fflush(stderr);
        // Quick exit: the window-icon and reaper threads of a started game
        // must not race the destructors of static data.
        std::_Exit(code);
    }
    run_window(args);
}

}  // namespace tarvex
