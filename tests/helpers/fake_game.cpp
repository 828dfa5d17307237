// Stands in for ClassicUO in tests: reports how it was started and, with
// FAKE_GAME_WINDOWS set, shows a hidden window and later a visible one, then
// reports the icons the windows were given.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void report_start(int argc) {
    char cwd[4096] = {};
    if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '?';
    std::printf("cwd %s\nargc %d\n", cwd, argc);
    std::string fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        std::vector<int> open;
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            const int fd = std::atoi(e->d_name);
            if (fd != own) open.push_back(fd);
        }
        closedir(dir);
        std::sort(open.begin(), open.end());
        for (int fd : open) fds += " " + std::to_string(fd);
    }
    std::printf("fds%s\n", fds.c_str());
    struct sigaction pipe_action {};
    sigaction(SIGPIPE, nullptr, &pipe_action);
    std::printf("sigpipe %s\n", pipe_action.sa_handler == SIG_DFL ? "default" : "changed");
    std::fflush(stdout);
    std::fprintf(stderr, "to stderr\n");
    std::fflush(stderr);
    std::printf("to stdout again\n");
    std::fflush(stdout);
}

Window make_window(Display* d, Atom pid_atom) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(d, w, pid_atom, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    return w;
}

// "none", or the sizes and a sum over all pixels: "64x64 16x16 sum <n>".
std::string icon_report(Display* d, Window w, Atom icon_atom) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out = "none";
    if (XGetWindowProperty(d, w, icon_atom, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_CARDINAL && format == 32 && count > 0) {
        const auto* v = reinterpret_cast<unsigned long*>(data);
        out.clear();
        std::uint64_t sum = 0;
        for (unsigned long i = 0; i + 2 <= count;) {
            const unsigned long w_ = v[i], h_ = v[i + 1];
            out += std::to_string(w_) + "x" + std::to_string(h_) + " ";
            i += 2;
            for (unsigned long k = 0; k < w_ * h_ && i < count; ++k, ++i) sum += v[i] & 0xFFFFFFFFu;
        }
        out += "sum " + std::to_string(sum);
    }
    if (data != nullptr) XFree(data);
    return out;
}

int show_windows() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::printf("no display\n");
        return 2;
    }
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
    const Atom icon_atom = XInternAtom(d, "_NET_WM_ICON", False);
    const Window hidden = make_window(d, pid_atom);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const Window shown = make_window(d, pid_atom);
    XMapWindow(d, shown);
    XSync(d, False);
    for (int i = 0; i < 200 && icon_report(d, shown, icon_atom) == "none"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a late second write would show now
    std::printf("visible icon %s\nhidden icon %s\n", icon_report(d, shown, icon_atom).c_str(),
                icon_report(d, hidden, icon_atom).c_str());
    XCloseDisplay(d);
    return 0;
}

}  // namespace

int main(int argc, char**) {
    report_start(argc);
    int rc = 0;
    if (std::getenv("FAKE_GAME_WINDOWS") != nullptr) rc = show_windows();
    std::printf("done\n");
    return rc;
}
