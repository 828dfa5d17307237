// The game-window icon on a real X server: Xvfb, started by the test on a
// display number it picks itself.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "launch/game_start.hpp"
#include "launch/shard_icon.hpp"
#include "launch/window_icon.hpp"
#include "platform/ico_image.hpp"
#include "window/x11_windows.hpp"
#include "support/temp_folder.hpp"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

// Returns the first PATH entry that holds an executable of this name, or an empty string. With
// PATH "/a:/b" (5 characters), start 0 gives "/a", start 3 gives "/b" because npos is cut down to
// 5, and start 6 ends the loop.
std::string find_in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

// Xvfb on the first free display; -displayfd reports the number it took.
struct Xvfb {
    pid_t pid = -1;
    std::string display;

    // True only once the server has reported its display. A failed fork leaves pid at -1 and
    // nobody to write to the pipe, so it ends as false through the empty number.
    bool start() {
        const std::string exe = find_in_path("Xvfb");
        if (exe.empty()) return false;
        int fds[2];
        if (pipe(fds) != 0) return false;
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            // The kernel kills the server when the test dies, even if the destructor never runs.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent died between fork and prctl, the death signal would never come; a
            // changed parent pid shows that case.
            if (getppid() != parent) _exit(1);
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            execl(exe.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24",
                  static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and stdio buffers
            // copied from the test process.
            _exit(127);
        }
        ::close(fds[1]);
        // The parent has just closed its own write end. With it open, a server that died early
        // would leave the read below waiting forever instead of seeing end of file. The output
        // "99\n" becomes display ":99".
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return false;
        display = ":" + number;
        return true;
    }
    ~Xvfb() {
        // The check matters: kill(-1, ...) would signal every process the user may signal.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

using tarvex::testing::read_text;

// The text the game's log must show for its visible window. Pixel values add up in 64 bits, large
// icon first, so one number stands for the pixels of both sizes.
std::string expected_icon_report() {
    std::uint64_t sum = 0;
    std::string sizes;
    for (auto size : {tarvex::window::LARGE_ICON_SIZE, tarvex::window::SMALL_ICON_SIZE}) {
        auto img = tarvex::platform::decode_ico(tarvex::SHARD_ICON_ICO, size);
        if (!img) return "undecodable";
        sizes += std::to_string(size) + "x" + std::to_string(size) + " ";
        for (auto px : img->argb) sum += px;
    }
    return sizes + "sum " + std::to_string(sum);
}

struct WindowIcon : ::testing::Test {
    Xvfb xvfb;
    tarvex::testing::TempFolder tmp{"window-icon"};
    fs::path dir;
    void SetUp() override {
        if (!xvfb.start()) GTEST_SKIP() << "Xvfb is not available";
        setenv("DISPLAY", xvfb.display.c_str(), 1);
        dir = tmp.path;
        fs::create_directories(dir / "ClassicUO");
    }
};

TEST_F(WindowIcon, OnlyTheVisibleWindowOfTheGameGetsTheIcon) {
    // Set only around the start, so that processes started by later tests don't inherit it.
    setenv("FAKE_GAME_WINDOWS", "1", 1);
    auto game =
        tarvex::start_classicuo(fs::path(TARVEX_BUILD_DIR) / "tests" / "fake_game", dir / "ClassicUO", dir / "logs");
    unsetenv("FAKE_GAME_WINDOWS");
    ASSERT_TRUE(game) << game.error().message;

    std::string log;
    // The log grows while the game runs, so it is read afresh every 50 ms. At the deadline the
    // checks below fail and print what was there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until && log.find("done\n") == std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        log = read_text(dir / "logs" / "classicuo.log");
    }
    EXPECT_NE(log.find("visible icon " + expected_icon_report() + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("hidden icon none\n"), std::string::npos) << log;
}

TEST_F(WindowIcon, MatchesOnlyAViewableWindowOfTheProcessSought) {
    Display* x = XOpenDisplay(xvfb.display.c_str());
    ASSERT_NE(x, nullptr);
    const Atom pid_atom = XInternAtom(x, "_NET_WM_PID", False);
    // A pid of 0 leaves the property off. The value is an unsigned long because Xlib takes format
    // 32 data as an array of longs, even where a long has 64 bits.
    auto make = [&](unsigned long pid, bool mapped) {
        const Window w = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
        if (pid != 0) {
            XChangeProperty(x, w, pid_atom, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&pid), 1);
        }
        if (mapped) XMapWindow(x, w);
        return w;
    };
    const Window sought = make(4242, true);
    make(4242, false);  // hidden, and above the sought one in stacking order
    make(777, true);    // another process
    make(0, true);      // states no process
    // The search uses a connection of its own. Without waiting here, it could list the windows
    // before the server had handled the requests above.
    XSync(x, False);

    auto display = tarvex::window::open_window_display();
    ASSERT_TRUE(display);
    tarvex::WindowSearch search{4242, display.get(), std::nullopt};
    tarvex::window::enum_windows(*display,
                                 [&](tarvex::window::WindowId w) { return tarvex::match_game_window(w, search); });
    EXPECT_EQ(search.found, sought);

    // No window carries 4343, so the result must stay empty rather than fall back to some other
    // viewable window.
    tarvex::WindowSearch nobody{4343, display.get(), std::nullopt};
    tarvex::window::enum_windows(*display,
                                 [&](tarvex::window::WindowId w) { return tarvex::match_game_window(w, nobody); });
    EXPECT_FALSE(nobody.found);
    XCloseDisplay(x);
}

TEST(WindowIconNoDisplay, EndsAtOnceWithoutADisplay) {
    unsetenv("DISPLAY");
    const auto start = std::chrono::steady_clock::now();
    tarvex::set_game_window_icon("/nonexistent/tarvex-icon.ico", 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
