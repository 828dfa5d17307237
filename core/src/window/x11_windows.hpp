#pragma once
// The few window-system calls the game-window icon needs, on X11. Xlib's own
// headers stay in the source: their macros clash with ordinary names.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "platform/ico_image.hpp"

namespace tarvex::window {

struct WindowDisplay;  // one connection, used by one thread
struct WindowDisplayClose {
    void operator()(WindowDisplay* d) const;
};
using WindowDisplayPtr = std::unique_ptr<WindowDisplay, WindowDisplayClose>;
using WindowId = unsigned long;

// Icon sizes the window manager is given, large and small.
inline constexpr std::uint32_t LARGE_ICON_SIZE = 64;
inline constexpr std::uint32_t SMALL_ICON_SIZE = 16;

// Null when there is no display (no DISPLAY, or it cannot be reached).
WindowDisplayPtr open_window_display();

// Calls `visit` for each top-level client window, topmost first, until it
// returns false. Windows reparented by a window manager are found inside
// their frames.
void enum_windows(WindowDisplay& display, const std::function<bool(WindowId)>& visit);

// The owning process as the window states it (_NET_WM_PID).
std::optional<std::uint32_t> window_pid(WindowDisplay& display, WindowId window);
// Mapped and all its ancestors mapped.
bool window_viewable(WindowDisplay& display, WindowId window);
// Replaces the window's _NET_WM_ICON with these images; takes effect at once.
void set_window_icon(WindowDisplay& display, WindowId window, std::span<const platform::IconImage> images);

}  // namespace tarvex::window
