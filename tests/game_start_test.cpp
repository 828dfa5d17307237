/*
 * Starts real child processes and checks what the launch code leaves behind: the log text, the
 * icon file, the exit of the process and the error messages. A game is started in a temporary
 * folder, writes to classicuo.log on its own time, and the tests poll that log until an expected
 * end line shows up. Programs that begin with "MZ" go through a loader, which shell scripts play
 * here, so no wine is needed. The environment is shared by the whole test process, so the fixtures
 * clear variables before a case and put PATH back after it.
 */
#include "launch/game_start.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "sync/classicuo_exe.hpp"
#include "launch/shard_icon.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace {

using namespace tarvex::testing;

// Callers pass paths whose parent folders do not exist yet and rely on write_file to create them.
void touch(const fs::path& p) { tarvex::testing::write_file(p, "x"); }

// The helper program must already be built under TARVEX_BUILD_DIR. It prints its folder, argument
// count, open descriptors and SIGPIPE state, and ends with "done", which the tests wait for.
fs::path fake_game() { return fs::path(TARVEX_BUILD_DIR) / "tests" / "fake_game"; }

// Polls /proc, so it works on Linux only. A process that has exited but was not reaped keeps its
// entry there, so true means that it ended and was also collected. At the deadline the answer is
// false.
bool process_gone(pid_t pid, std::chrono::seconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
        if (!fs::exists("/proc/" + std::to_string(pid))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(FindClassicUoExe, SearchOrderAndWhatIsPassedOver) {
    TempFolder t;
    EXPECT_EQ(tarvex::find_classicuo_exe(t.path / "missing"), std::nullopt);
    EXPECT_EQ(tarvex::find_classicuo_exe(t.path), std::nullopt);

    touch(t.path / "a" / "b" / "ClassicUO.exe");
    EXPECT_EQ(tarvex::find_classicuo_exe(t.path), t.path / "a" / "b" / "ClassicUO.exe");

    // The nested copy from the step above is still there, so this shows that a file at the top
    // wins over a deeper one.
    touch(t.path / "ClassicUO.exe");
    EXPECT_EQ(tarvex::find_classicuo_exe(t.path), t.path / "ClassicUO.exe");

    // A folder named like the executable is no hit; a linked folder is not entered.
    TempFolder u;
    // A separate folder keeps the hits above out of this search. The link leads to a folder with a
    // real ClassicUO.exe, so an empty result proves that both the directory and the link were
    // passed over.
    fs::create_directories(u.path / "top" / "ClassicUO.exe");
    touch(t.path / "elsewhere" / "ClassicUO.exe");
    fs::create_directory_symlink(t.path / "elsewhere", u.path / "top" / "link");
    EXPECT_EQ(tarvex::find_classicuo_exe(u.path), std::nullopt);
    // A link to the file itself counts.
    fs::create_symlink(t.path / "ClassicUO.exe", u.path / "ClassicUO.exe");
    EXPECT_EQ(tarvex::find_classicuo_exe(u.path), u.path / "ClassicUO.exe");
}

struct StartClassicUo : ::testing::Test {
    // Declared first because the paths below are built from it. The logs folder is deliberately
    // not created in SetUp: tests that skip creating it rely on the start to do so.
    TempFolder tmp;
    fs::path cuo = tmp.path / "ClassicUO";
    fs::path logs = tmp.path / "logs" / "deeper";
    void SetUp() override {
        unsetenv("DISPLAY");  // the icon thread has nothing to do here
        // The game inherits the environment, so a value set in the developer's shell would
        // otherwise reach the fake game.
        unsetenv("FAKE_GAME_WINDOWS");
        fs::create_directories(cuo);
    }
    // The game runs on after the start returns, so its output has to be polled. On a timeout the
    // text read so far is returned, and the caller's comparison then shows what was missing. The
    // match may be anywhere in the log, so an old log with the same text would end the wait early.
    std::string wait_for_log(const std::string& last_line) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string log;
        while (std::chrono::steady_clock::now() < until) {
            log = read_text(logs / "classicuo.log");
            if (log.find(last_line) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return log;
    }
};

TEST_F(StartClassicUo, LogWorkingFolderArgumentsAndDescriptors) {
    fs::create_directories(logs);
    // Being longer than the new output, any remainder of this text would show up in the exact
    // comparison below.
    std::ofstream(logs / "classicuo.log") << "the previous game's output, which is much longer than the new\n";
    // A descriptor the launcher holds without close-on-exec must not reach the game.
    const int leak = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leak, 0);
    // The launcher ignores SIGPIPE; the game must not inherit that.
    const auto old_pipe = std::signal(SIGPIPE, SIG_IGN);

    auto game = tarvex::start_classicuo(fake_game(), cuo, logs);
    ::close(leak);
    // Restored as soon as the start returns, since the signal setting belongs to the whole test
    // process.
    std::signal(SIGPIPE, old_pipe);
    ASSERT_TRUE(game) << game.error().message;
    EXPECT_GT(game->pid, 0u);

    const std::string log = wait_for_log("done\n");
    // The canonical path is used because a process sees its working folder with links resolved.
    // "argc 1" means the program name alone, and the stderr line between the stdout lines shows
    // that both streams go to one log in the order written.
    EXPECT_EQ(log, "cwd " + fs::canonical(cuo).string() +
                       "\nargc 1\nfds 0 1 2\nsigpipe default\nto stderr\nto stdout again\ndone\n");
    EXPECT_EQ(read_text(cuo / "tarvex-icon.ico"),
              std::string(reinterpret_cast<const char*>(tarvex::SHARD_ICON_ICO.data()), tarvex::SHARD_ICON_ICO.size()));

    // Nobody waits for the game, yet it does not linger as a zombie.
    EXPECT_TRUE(process_gone(static_cast<pid_t>(game->pid), std::chrono::seconds(20)));
}

TEST_F(StartClassicUo, EnvironmentIsInherited) {
    const fs::path script = tmp.path / "ClassicUO.exe";
    std::ofstream(script) << "#!/bin/sh\necho \"env $TARVEX_TEST_MARK\"\n";
    fs::permissions(script, fs::perms::owner_all);
    setenv("TARVEX_TEST_MARK", "görüldü", 1);
    auto game = tarvex::start_classicuo(script, cuo, logs);
    unsetenv("TARVEX_TEST_MARK");
    ASSERT_TRUE(game) << game.error().message;
    // The script prints a single line, so its newline marks the end of the output.
    EXPECT_EQ(wait_for_log("\n"), "env görüldü\n");
}

TEST_F(StartClassicUo, StartFailuresNameTheExecutable) {
    const fs::path not_exec = tmp.path / "ClassicUO.exe";
    std::ofstream(not_exec) << "#!/bin/sh\n";
    // Without any execute bit even root is refused, so this case does not depend on who runs the
    // tests.
    fs::permissions(not_exec, fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        fs::path exe;
        std::string why;
    };
    for (const auto& c :
         {Case{not_exec, "Permission denied"}, Case{tmp.path / "nope.exe", "No such file or directory"}}) {
        // A failed exec has to come back to the caller as an error, with the system's reason after
        // the path, and not as a game that seems to have started.
        auto game = tarvex::start_classicuo(c.exe, cuo, logs);
        ASSERT_FALSE(game);
        EXPECT_EQ(game.error().message, "Oyun istemcisi başlatılamadı (" + c.exe.string() + "): " + c.why);
        EXPECT_EQ(game.error().cause, nullptr);
    }
}

TEST_F(StartClassicUo, LinksPlantedAtTheLogAndIconAreReplacedNotWrittenThrough) {
    const fs::path player = tmp.path / "uo";
    fs::create_directories(player);
    std::ofstream(player / "anim.mul") << "the player's anim";
    std::ofstream(player / "hues.mul") << "the player's hues";
    fs::create_directories(logs);
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard links" : "symbolic links");
        // The second round finds the files that the first one's start put here. Removing a name
        // that does not exist is no error, so the first round passes through too.
        fs::remove(logs / "classicuo.log");
        fs::remove(cuo / "tarvex-icon.ico");
        if (hard) {
            // A hard link looks like a regular file, so refusing to follow symbolic links would
            // not protect the player's file. Truncating it in place would empty anim.mul as well;
            // a new file has to take the name.
            fs::create_hard_link(player / "anim.mul", logs / "classicuo.log");
            fs::create_hard_link(player / "hues.mul", cuo / "tarvex-icon.ico");
        } else {
            fs::create_symlink(player / "anim.mul", logs / "classicuo.log");
            fs::create_symlink(player / "hues.mul", cuo / "tarvex-icon.ico");
        }
        auto game = tarvex::start_classicuo(fake_game(), cuo, logs);
        ASSERT_TRUE(game) << game.error().message;
        EXPECT_NE(wait_for_log("done\n").find("done\n"), std::string::npos);
        // The game must be gone before the next round plants new links at the same names.
        EXPECT_TRUE(process_gone(static_cast<pid_t>(game->pid), std::chrono::seconds(20)));
        EXPECT_EQ(read_text(player / "anim.mul"), "the player's anim");
        EXPECT_EQ(read_text(player / "hues.mul"), "the player's hues");
        EXPECT_FALSE(fs::is_symlink(logs / "classicuo.log"));
        EXPECT_EQ(fs::file_size(cuo / "tarvex-icon.ico"), tarvex::SHARD_ICON_ICO.size());
    }
}

TEST_F(StartClassicUo, LogFolderFailureIsTheSystemsText) {
    std::ofstream(tmp.path / "file") << "x";
    // The parent is a regular file, so the log folder cannot be created. This message is the bare
    // system text, without the prefix and path that a failed exec gets.
    auto game = tarvex::start_classicuo(fake_game(), cuo, tmp.path / "file" / "logs");
    ASSERT_FALSE(game);
    EXPECT_EQ(game.error().message, "Not a directory");
}

TEST_F(StartClassicUo, AnIconFileThatCannotBeWrittenStillStartsTheGame) {
    // The entry inside keeps the directory from being removed by a plain delete, so the icon
    // cannot take its name.
    fs::create_directories(cuo / "tarvex-icon.ico" / "in-the-way");
    auto game = tarvex::start_classicuo(fake_game(), cuo, logs);
    ASSERT_TRUE(game) << game.error().message;
    EXPECT_NE(wait_for_log("done\n").find("done\n"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(cuo / "tarvex-icon.ico"));
}

// A Windows program on Linux: a file that begins with "MZ", and stand-ins for
// the loader that report how they were started.
struct StartWindowsProgram : StartClassicUo {
    fs::path exe = cuo / "ClassicUO.exe";
    fs::path bin = tmp.path / "bin";
    std::string saved_path;
    void SetUp() override {
        // Must come first: it creates the ClassicUO folder that the executable is written into.
        StartClassicUo::SetUp();
        std::ofstream(exe) << "MZ\x90\x00 a Windows program";
        fs::create_directories(bin);
        const char* p = std::getenv("PATH");
        // Copied at once, because a later setenv may invalidate the pointer from getenv.
        saved_path = p ? p : "";
        unsetenv("WINE");
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        unsetenv("WINE");
    }
    // The script prints its name, the argument count and the first argument, then its folder and a
    // line on stderr. A start with one argument thus gives "wine 1 ./ClassicUO.exe". The path is
    // returned so that a caller can put it straight into WINE.
    fs::path loader(const fs::path& at, const std::string& name) {
        fs::create_directories(at.parent_path());
        std::ofstream(at) << "#!/bin/sh\necho \"" << name << " $# $1\"\necho \"cwd $(pwd)\"\necho err >&2\necho done\n";
        fs::permissions(at, fs::perms::owner_all);
        return at;
    }
};

TEST_F(StartWindowsProgram, RunsThroughWineOnPathWithTheSameFolderAndLog) {
    loader(bin / "wine", "wine");
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    auto game = tarvex::start_classicuo(exe, cuo, logs);
    ASSERT_TRUE(game) << game.error().message;
    // The program is named from the folder the loader starts in, never by the folder's name.
    EXPECT_EQ(wait_for_log("done\n"), "wine 1 ./ClassicUO.exe\ncwd " + fs::canonical(cuo).string() + "\nerr\ndone\n");
    EXPECT_TRUE(fs::exists(cuo / "tarvex-icon.ico"));
}

TEST_F(StartWindowsProgram, TheWineVariableNamesTheLoader) {
    loader(bin / "wine", "wine");
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    // A path, or a name looked up in PATH.
    setenv("WINE", loader(tmp.path / "other" / "wine-staging", "staging").c_str(), 1);
    auto game = tarvex::start_classicuo(exe, cuo, logs);
    ASSERT_TRUE(game) << game.error().message;
    EXPECT_EQ(wait_for_log("done\n").substr(0, 10), "staging 1 ");

    loader(bin / "wine64", "wine64");
    setenv("WINE", "wine64", 1);
    // The first run's log already ends in "done", which could satisfy the wait before the second
    // loader has written anything.
    fs::remove(logs / "classicuo.log");
    game = tarvex::start_classicuo(exe, cuo, logs);
    ASSERT_TRUE(game) << game.error().message;
    EXPECT_EQ(wait_for_log("done\n").substr(0, 9), "wine64 1 ");
}

TEST_F(StartWindowsProgram, WithoutALoaderNothingStartsAndTheMessageSaysWhatIsNeeded) {
    fs::create_directories(logs);
    std::ofstream(logs / "classicuo.log") << "the last game's output\n";
    setenv("PATH", bin.string().c_str(), 1);  // no wine there
    for (const char* wine : {"", "/opt/none/wine"}) {
        SCOPED_TRACE(wine);
        setenv("WINE", wine, 1);
        auto game = tarvex::start_classicuo(exe, cuo, logs);
        ASSERT_FALSE(game);
        // An empty WINE counts as unset, so the message names the default "wine"; a non-empty
        // value is named as given.
        const std::string named = *wine ? wine : "wine";
        EXPECT_EQ(game.error().message, "Oyun istemcisi başlatılamadı (" + exe.string() +
                                            "): bu bir Windows programı ve "
                                            "onu çalıştıracak " +
                                            named +
                                            " bulunamadı; wine kurulmalı (ya da WINE "
                                            "değişkeni onu göstermeli)");
        // The loader is looked up before the log or icon is touched, so a refused start leaves the
        // last game's log readable.
        EXPECT_EQ(read_text(logs / "classicuo.log"), "the last game's output\n");
        EXPECT_FALSE(fs::exists(cuo / "tarvex-icon.ico"));
    }
}

TEST_F(StartWindowsProgram, OtherProgramsStartDirectly) {
    EXPECT_TRUE(tarvex::game_loader(exe));
    EXPECT_FALSE(tarvex::game_loader(fake_game()));
    EXPECT_FALSE(tarvex::game_loader(tmp.path / "missing"));
    // One byte is too short for the two-byte mark, so a file holding just "M" counts as an
    // ordinary program, as does a missing one.
    std::ofstream(tmp.path / "M") << "M";
    EXPECT_FALSE(tarvex::game_loader(tmp.path / "M"));
}

}  // namespace
