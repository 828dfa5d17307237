/*
 * Finds client windows by walking the X11 window tree, then reads their properties or replaces
 * their icon over a connection of its own. Opening a connection interns the atoms every later call
 * uses and lists the Display under a mutex. The process-wide Xlib error handler looks in that
 * list: errors on a listed connection are dropped, so a call on a vanished window just reports
 * failure, and others go to the handler that was there before. Closing unlists the Display first.
 */
#include "window/x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <mutex>
#include <vector>

namespace tarvex::window {

struct WindowDisplay {
    Display* x = nullptr;
    Atom net_wm_pid = 0;
    Atom net_wm_icon = 0;
    Atom wm_state = 0;
};

namespace {

std::mutex g_displays_mutex;
std::vector<Display*> g_displays;  // ours: their errors are expected (windows vanish)
XErrorHandler g_previous_handler = nullptr;

int on_x_error(Display* d, XErrorEvent* e) {
    {
        std::lock_guard lock(g_displays_mutex);
        for (Display* ours : g_displays) {
            if (ours == d) return 0;
        }
    }
    // Runs with the lock released: Xlib's default handler exits the process, and exit code that
    // closes a connection would need the same mutex.
    return g_previous_handler != nullptr ? g_previous_handler(d, e) : 0;
}

// A second XSetErrorHandler would return on_x_error itself as the previous handler, and an error
// on a foreign connection would then recurse without end.
void install_error_handler() {
    static std::once_flag once;
    std::call_once(once, [] { g_previous_handler = XSetErrorHandler(on_x_error); });
}

bool has_property(WindowDisplay& d, WindowId w, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A length of zero asks for the type alone; a missing property still gives Success, but with
    // type None.
    const int rc =
        XGetWindowProperty(d.x, w, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data != nullptr) XFree(data);
    return rc == Success && type != None;
}

// Depth-first below `parent`, topmost child first; false once `visit` stopped.
bool visit_clients(WindowDisplay& d, WindowId parent, int depth, const std::function<bool(WindowId)>& visit) {
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window that vanished mid-walk counts as having no children, so its siblings are still
    // visited.
    if (XQueryTree(d.x, parent, &root, &up, &children, &count) == 0) return true;
    bool go_on = true;
    // XQueryTree lists children bottom to top, hence the backward loop; a count of 0 ends it at
    // once.
    for (unsigned int i = count; i-- > 0 && go_on;) {
        const WindowId w = children[i];
        // A client is not searched further. Other windows are, down to four levels below the root.
        if (has_property(d, w, d.net_wm_pid) || has_property(d, w, d.wm_state)) {
            go_on = visit(w);
        } else if (depth < 3) {
            go_on = visit_clients(d, w, depth + 1, visit);
        }
    }
    if (children != nullptr) XFree(children);
    return go_on;
}

}  // namespace

void WindowDisplayClose::operator()(WindowDisplay* d) const {
    if (d == nullptr) return;
    {
        std::lock_guard lock(g_displays_mutex);
        // Must come before the close: a later Display could get the same address, and its errors
        // would be swallowed.
        std::erase(g_displays, d->x);
    }
    XCloseDisplay(d->x);
    delete d;
}

WindowDisplayPtr open_window_display() {
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) return nullptr;
    install_error_handler();
    {
        std::lock_guard lock(g_displays_mutex);
        g_displays.push_back(x);
    }
    auto* d = new WindowDisplay{x, XInternAtom(x, "_NET_WM_PID", False), XInternAtom(x, "_NET_WM_ICON", False),
                                XInternAtom(x, "WM_STATE", False)};
    return WindowDisplayPtr(d);
}

void enum_windows(WindowDisplay& d, const std::function<bool(WindowId)>& visit) {
    visit_clients(d, DefaultRootWindow(d.x), 0, visit);
}

std::optional<std::uint32_t> window_pid(WindowDisplay& d, WindowId w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::uint32_t> pid;
    // Success is also returned for a missing or differently typed property, so type, format and
    // count are checked before the data is read.
    if (XGetWindowProperty(d.x, w, d.net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_CARDINAL && format == 32 && count == 1 && data != nullptr) {
        // Format 32 arrives as longs, whatever their width.
        pid = static_cast<std::uint32_t>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return pid;
}

bool window_viewable(WindowDisplay& d, WindowId w) {
    XWindowAttributes attrs{};
    return XGetWindowAttributes(d.x, w, &attrs) != 0 && attrs.map_state == IsViewable;
}

void set_window_icon(WindowDisplay& d, WindowId w, std::span<const platform::IconImage> images) {
    // Xlib takes format 32 items as longs, so each pixel is widened. Images follow one another as
    // width, height, pixels: a 16 by 16 image takes 2 + 256 = 258 items.
    std::vector<unsigned long> data;
    for (const auto& img : images) {
        data.push_back(img.width);
        data.push_back(img.height);
        data.insert(data.end(), img.argb.begin(), img.argb.end());
    }
    // With no images the present icon stays; it is not cleared.
    if (data.empty()) return;
    XChangeProperty(d.x, w, d.net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    // Waits until the server has handled the request, so an error arrives while the connection is
    // still listed.
    XSync(d.x, False);
}

}  // namespace tarvex::window
