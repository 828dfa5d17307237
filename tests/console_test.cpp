// The console mode's pieces that need no server: the argument scan and the
// progress line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "main/cli.hpp"
#include "main/launcher_main.hpp"

namespace {

// What `f` writes to standard output.
template <class F>
std::string stdout_of(F f) {
    std::fflush(stdout);
    char path[] = "/tmp/tarvex-console-XXXXXX";
    const int file = ::mkstemp(path);
    const int saved = ::dup(1);
    ::dup2(file, 1);
    f();
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::string out;
    char buf[4096];
    ::lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(file, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(file);
    ::unlink(path);
    return out;
}

TEST(CliCommand, FirstCliSwitchAndTheWordAfterIt) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> command;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{"tarvex-launcher"}, std::nullopt},
        {{"tarvex-launcher", "--CLI", "play"}, std::nullopt},
        {{"tarvex-launcher", "--cli=play"}, std::nullopt},
        {{"tarvex-launcher", "--cli"}, "update"},
        {{"tarvex-launcher", "--cli", "play"}, "play"},
        {{"tarvex-launcher", "x", "--cli", "status", "--cli", "play"}, "status"},
        {{"tarvex-launcher", "--cli", "--cli"}, "--cli"},
        {{"tarvex-launcher", "--cli", ""}, ""},
        {{"--cli"}, "update"},  // element 0 takes part in the scan
        {{"--cli", "repair"}, "repair"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tarvex::cli_command(c.args), c.command) << testing::PrintToString(c.args);
    }
    EXPECT_STREQ(tarvex::DEFAULT_CLI_COMMAND, "update");
}

TEST(ConsoleProgress, ColumnsAndPercentages) {
    struct Case {
        tarvex::Progress p;
        std::string line;
    };
    const std::uint64_t half = std::uint64_t{1} << 63;
    const std::vector<Case> cases = {
        {{"patch", "art.mul", 42, 100}, "  [ 42%] patch     art.mul\n"},
        {{"manifest", "fixture-1", 1, 1}, "  [100%] manifest  fixture-1\n"},
        {{"client", "Tarvex istemcisi", 0, 5}, "  [  0%] client    Tarvex istemcisi\n"},
        {{"base", "", 0, 0}, "  [  0%] base      \n"},
        {{"ready", "Hazır", 1, 1}, "  [100%] ready     Hazır\n"},
        {{"patch", "x", 2, 3}, "  [ 66%] patch     x\n"},
        {{"patch", "x", 5, 1}, "  [500%] patch     x\n"},
        {{"patch", "x", half, half}, "  [  0%] patch     x\n"},  // the product wraps
        {{"longerphase", "x", 1, 2}, "  [ 50%] longerphase x\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stdout_of([&] { tarvex::print_console_progress(c.p); }), c.line) << c.p.phase;
    }
}

}  // namespace
