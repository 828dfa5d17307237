// The launcher program's window start-up, run as a child process under a
// private X server: the window opens and closing it ends the program with
// 0; a failed set-up or a missing display end it with 101.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.hpp"
#include "support/xvfb.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tarvex {
namespace {

namespace fs = std::filesystem;

// Owns one launcher process and the path of its output file. A pid above 0 is a process still to
// be reaped; -1 means none was started or wait() has collected it.
struct Child {
    pid_t pid = -1;
    fs::path err;
    // Ends a launcher that a failed assertion or a timeout left running. The waitpid() after the
    // kill blocks until the process is gone, so no zombie stays behind.
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Exit code, or -1 when it did not end in time.
    int wait(int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // Once reaped, the number may be reused by the system; clearing it keeps the
                // destructor from killing an unrelated process.
                pid = -1;
                // A death by signal gives 128 plus the signal, e.g. 137 for SIGKILL (9), so it
                // can't pass for the expected 0 or 101.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    std::string stderr_text() const { return testing::read_text(err); }
};

struct LauncherWindow : ::testing::Test {
    testing::TempFolder tmp{"tarvex-window"};
    fs::path dir = tmp.path;

    // Creates the home folder but leaves `local` absent, so whatever appears there later is the
    // launcher's own doing.
    void SetUp() override { fs::create_directories(dir / "home"); }

    // Starts the launcher with exactly `env`.
    void start(Child& child, const std::vector<std::string>& env) {
        child.err = dir / "stderr.txt";
        const std::string exe = std::string(TARVEX_BUILD_DIR) + "/app/tarvex-launcher";
        // Checked before the fork, so that an unbuilt launcher is named here and doesn't show up
        // later as exit code 127.
        ASSERT_EQ(access(exe.c_str(), X_OK), 0) << exe;
        const pid_t parent = getpid();
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The death signal covers a parent that dies after prctl(). If it died earlier, the
            // child already has another parent, and this comparison catches that.
            if (getppid() != parent) _exit(127);
            int in = open("/dev/null", O_RDONLY);
            // Standard output and standard error share this one file, so stderr_text() returns
            // both.
            int out = open(child.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            // The pointers borrow the strings in `env`, which stay alive up to the exec call; the
            // list must end in a null pointer.
            std::vector<char*> envp;
            for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            execle(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr), envp.data());
            // Reached when the exec fails. _exit() skips the exit handlers and stream buffers
            // copied from the test process.
            _exit(127);
        }
        child.pid = pid;
    }

    // Everything the child needs to run here without touching the network:
    // every request goes to a closed local proxy port.
    std::vector<std::string> base_env(const std::string& display) {
        // HOME is left out, so each test decides whether the launcher has one.
        std::vector<std::string> env{
            "PATH=/usr/bin:/bin",
            "LOCALAPPDATA=" + (dir / "local").string(),
            "ALL_PROXY=http://127.0.0.1:9",
            "all_proxy=http://127.0.0.1:9",
            "https_proxy=http://127.0.0.1:9",
            "http_proxy=http://127.0.0.1:9",
            "GDK_BACKEND=x11",
            "NO_AT_BRIDGE=1",
            "WEBKIT_DISABLE_COMPOSITING_MODE=1",
            "WEBKIT_DISABLE_DMABUF_RENDERER=1",
            "LIBGL_ALWAYS_SOFTWARE=1",
        };
        if (!display.empty()) env.push_back("DISPLAY=" + display);
        return env;
    }
};

::Window find_window(Display* dpy, ::Window w, const std::string& title) {
    char* name = nullptr;
    // Depth first: a window is compared before its children, and the first match ends the search.
    // 0 stands for not found or for a tree that couldn't be read.
    if (XFetchName(dpy, w, &name) && name) {
        const bool hit = title == name;
        XFree(name);
        if (hit) return w;
    }
    ::Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
    ::Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) found = find_window(dpy, children[i], title);
    if (children) XFree(children);
    return found;
}

TEST_F(LauncherWindow, OpensTheWindowAndClosingItEndsTheProgramWithZero) {
    testing::Xvfb xvfb;
    if (!testing::start_xvfb(xvfb)) GTEST_SKIP() << "Xvfb is not available";
    Child child;
    auto env = base_env(xvfb.display);
    env.push_back("HOME=" + (dir / "home").string());
    start(child, env);

    Display* dpy = XOpenDisplay(xvfb.display.c_str());
    ASSERT_NE(dpy, nullptr);
    ::Window win = 0;
    for (int i = 0; i < 1000 && !win; ++i) {
        win = find_window(dpy, DefaultRootWindow(dpy), "Tarvex Launcher");
        XWindowAttributes a;
        // A window with the right title that isn't viewable yet counts as not found, so the size
        // below is read from one that is shown.
        if (win && (!XGetWindowAttributes(dpy, win, &a) || a.map_state != IsViewable)) win = 0;
        if (!win) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(win, 0u) << child.stderr_text();
    XWindowAttributes a;
    XGetWindowAttributes(dpy, win, &a);
    EXPECT_EQ(a.width, 900);
    EXPECT_EQ(a.height, 600);
    // The set-up step runs right after the window is shown: the data folder appears.
    const fs::path logs = dir / "local" / "Tarvex" / "logs";
    for (int i = 0; i < 1000 && !fs::is_directory(logs); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::is_directory(logs));

    // The window manager's close request.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window.
    XSendEvent(dpy, win, False, NoEventMask, &ev);
    // Xlib queues requests; without the flush the close request could stay in the buffer while
    // wait() sleeps.
    XFlush(dpy);
    EXPECT_EQ(child.wait(20000), 0) << child.stderr_text();
    XCloseDisplay(dpy);
}

TEST_F(LauncherWindow, FailedSetUpEndsTheProgramWith101) {
    testing::Xvfb xvfb;
    if (!testing::start_xvfb(xvfb)) GTEST_SKIP() << "Xvfb is not available";
    Child child;
    start(child, base_env(xvfb.display));  // no HOME, no USERPROFILE
    EXPECT_EQ(child.wait(30000), 101);
    EXPECT_NE(child.stderr_text().find("setup step failed: Ev klasörü bulunamadı\n"), std::string::npos)
        << child.stderr_text();
}

TEST_F(LauncherWindow, NoDisplayEndsTheProgramWith101BeforeAnyWindow) {
    Child child;
    auto env = base_env("");
    env.push_back("HOME=" + (dir / "home").string());
    start(child, env);
    EXPECT_EQ(child.wait(30000), 101);
    EXPECT_NE(child.stderr_text().find("launcher başlatılamadı: ekran açılamadı\n"), std::string::npos)
        << child.stderr_text();
    // The data folder is made by the set-up step, so its absence shows that the step was not
    // reached.
    EXPECT_FALSE(fs::exists(dir / "local" / "Tarvex"));
}

}  // namespace
}  // namespace tarvex
