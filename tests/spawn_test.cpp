// Programs the launcher starts (the opener, the restarted launcher, the game)
// begin as fresh programs: no ignored SIGPIPE, no blocked signal.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "shell/shell_app.hpp"
#include "platform/own_process.hpp"
#include "platform/spawn.hpp"
#include "updater/update_install.hpp"
#include "support/temp_folder.hpp"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempFolder;

// A program that writes its ignored and blocked signal masks to the file
// named by SPAWN_REPORT.
fs::path reporter(const TempFolder& dir) {
    const fs::path script = dir.path / "report.sh";
    // grep reads its own status, but ignored signals and the blocked mask pass through fork and
    // exec, so it shows what the script was started with. The report is written under another name
    // and then renamed, because wait_for takes the file as complete as soon as it exists.
    std::ofstream(script) << "#!/bin/sh\n"
                             "grep -E '^Sig(Ign|Blk):' /proc/self/status > \"$SPAWN_REPORT.tmp\"\n"
                             "mv \"$SPAWN_REPORT.tmp\" \"$SPAWN_REPORT\"\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// Polls for up to 20 seconds. The text returned on a timeout holds neither mask field, so mask()
// yields all ones for it and expect_fresh fails instead of passing on a missing report.
std::string wait_for(const fs::path& file) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (fs::exists(file)) return read_text(file);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "no report";
}

// Drops the process and keeps the error, so that all the cases below can share one signature.
Status spawn_status(const Result<platform::SpawnedProcess>& r) {
    if (!r) return fail(r.error());
    return {};
}

// The launcher's own state while it starts a child: SIGPIPE ignored (as
// launcher_main sets it) and SIGUSR1 blocked on the calling thread.
struct LauncherSignals {
    void (*old_pipe)(int);
    sigset_t old_mask;
    LauncherSignals() {
        old_pipe = std::signal(SIGPIPE, SIG_IGN);
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR1);
        // Changes the mask of the calling thread only, so the child has to be started from the
        // thread that made this object. The previous mask is kept for the destructor.
        pthread_sigmask(SIG_BLOCK, &block, &old_mask);
    }
    ~LauncherSignals() {
        pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
        std::signal(SIGPIPE, old_pipe);
    }
};

// Reads the 16 hex digits after the field name, a colon and a tab. Where SIGUSR1 is signal 10, a
// child that inherited the block would show "SigBlk:\t0000000000000200", which gives 0x200. A
// missing field gives all ones, so that it cannot look like an empty mask.
unsigned long long mask(const std::string& report, const std::string& field) {
    const auto at = report.find(field + ":\t");
    if (at == std::string::npos) return ~0ull;
    return std::stoull(report.substr(at + field.size() + 2, 16), nullptr, 16);
}

void expect_fresh(const std::string& report) {
    // Signal n is bit n - 1 of a mask. Only this bit of the ignored set is checked, so other
    // signals ignored by whatever runs the tests do no harm, while the blocked set must be empty.
    const unsigned long long pipe_bit = 1ull << (SIGPIPE - 1);
    EXPECT_EQ(mask(report, "SigIgn") & pipe_bit, 0u) << report;
    EXPECT_EQ(mask(report, "SigBlk"), 0u) << report;
}

TEST(Spawn, EveryChildStartsWithTheSignalDefaults) {
    TempFolder dir;
    const fs::path script = reporter(dir);
    struct Case {
        const char* what;
        std::function<Status()> start;
    };
    const Case cases[] = {
        {"the opener",
         [&] { return spawn_status(platform::spawn_program(script.string(), {"https://tarvex.example/"})); }},
        {"a program in a folder",
         [&] { return spawn_status(platform::spawn_detached(script, dir.path, STDOUT_FILENO, STDERR_FILENO)); }},
        {"the restarted launcher",
         [&] {
             updater::Updater u;
             u.executable = script;
             bool exited = false;
             shell::ShellApp app;
             // Restarting ends the launcher through this callback. Recording the call instead
             // keeps the test process alive and shows that the exit was asked for.
             app.exit = [&](int) { exited = true; };
             auto ok = updater::restart_app(u, app);
             EXPECT_TRUE(exited);
             return ok;
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a file of its own; with a shared one, wait_for would return at once with
        // the report of the case before.
        const fs::path report = dir.path / ("report-" + std::to_string(n++));
        setenv("SPAWN_REPORT", report.c_str(), 1);
        {
            // Lives just for the start, so the test's own signal state is back before it waits for
            // the report.
            LauncherSignals launcher;
            ASSERT_TRUE(c.start());
        }
        const std::string got = wait_for(report);
        expect_fresh(got);
    }
    unsetenv("SPAWN_REPORT");
}

TEST(Spawn, FindProgramLooksInPathOrTakesAPath) {
    TempFolder dir;
    const fs::path script = reporter(dir);
    std::ofstream(dir.path / "plain") << "not executable";
    const char* old = std::getenv("PATH");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    // The first entry does not exist, so the search has to go on past it to the second.
    setenv("PATH", ("/nonexistent:" + dir.path.string()).c_str(), 1);
    EXPECT_EQ(platform::find_program("report.sh"), dir.path / "report.sh");
    EXPECT_EQ(platform::find_program("plain"), std::nullopt);
    EXPECT_EQ(platform::find_program("missing"), std::nullopt);
    EXPECT_EQ(platform::find_program(""), std::nullopt);
    // A name with a slash is taken as a path and not searched for, but it must still be
    // executable, as the next check shows.
    EXPECT_EQ(platform::find_program(script.string()), script);
    EXPECT_EQ(platform::find_program((dir.path / "plain").string()), std::nullopt);
    setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace tarvex

// What a self-update restarts with: this very program and its arguments.
TEST(OwnProcess, ArgumentsAndExecutableAreTheKernelsCopy) {
    const std::vector<std::string> args = tarvex::platform::own_arguments();
    ASSERT_FALSE(args.empty());
    const auto exe = tarvex::platform::own_executable();
    ASSERT_TRUE(exe) << exe.error().message;
    // Compares file names only, since the first argument may be a relative path.
    EXPECT_EQ(std::filesystem::path(args[0]).filename(), exe->filename());
}
