#pragma once
// Giving the game window the shard icon: ClassicUO sets none of its own that
// fits, so a thread waits for the game's first visible window.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/unique_fd.hpp"
#include "window/x11_windows.hpp"

namespace tarvex {

inline constexpr int WINDOW_ICON_ATTEMPTS = 240;
inline constexpr std::chrono::milliseconds WINDOW_ICON_POLL{250};

// Passed to each call of one enumeration.
struct WindowSearch {
    std::uint32_t pid = 0;
    window::WindowDisplay* display = nullptr;
    std::optional<window::WindowId> found;
};

// Enumeration callback: stops (false) at a viewable window of the process.
bool match_game_window(window::WindowId window, WindowSearch& search);

// Body of the icon thread. Without a display it ends at once; a game that
// shows no visible window within the attempts is left alone.
void set_game_window_icon(std::filesystem::path icon_path, std::uint32_t pid);
// The same with the icon file `name` read from the open folder `dir`.
void set_game_window_icon_at(platform::UniqueFd dir, std::string name, std::uint32_t pid);

}  // namespace tarvex
