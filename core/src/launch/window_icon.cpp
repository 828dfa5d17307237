/*
 * Finds the window of a started game by its process id and puts the shard icon on it. The two
 * entry points differ only in how they read the icon file. give_icon polls the window list,
 * handing one WindowSearch to match_game_window on each round, then loads both sizes and sets them
 * together.
 */
#include "launch/window_icon.hpp"

#include <functional>
#include <thread>
#include <vector>

#include "platform/ico_image.hpp"

namespace tarvex {

bool match_game_window(window::WindowId window, WindowSearch& search) {
    if (window::window_pid(*search.display, window) == search.pid && window::window_viewable(*search.display, window)) {
        search.found = window;
        return false;
    }
    return true;
}

namespace {

using LoadIcon = std::function<std::optional<platform::IconImage>(std::uint32_t size)>;

void give_icon(std::uint32_t pid, const LoadIcon& load) {
    const auto display = window::open_window_display();
    if (!display) return;

    WindowSearch search{pid, display.get(), std::nullopt};
    // Each round sleeps first, so the first look comes after 250 ms and the last after 240 * 250
    // ms, about 60 seconds. A filled search.found ends the loop early.
    for (int attempt = 0; attempt < WINDOW_ICON_ATTEMPTS && !search.found; ++attempt) {
        std::this_thread::sleep_for(WINDOW_ICON_POLL);
        window::enum_windows(*display, [&](window::WindowId w) { return match_game_window(w, search); });
    }
    if (!search.found) return;

    // The small icon is tried even when the large one does not load.
    std::vector<platform::IconImage> icons;
    if (auto big = load(window::LARGE_ICON_SIZE)) icons.push_back(std::move(*big));
    if (auto small = load(window::SMALL_ICON_SIZE)) icons.push_back(std::move(*small));
    window::set_window_icon(*display, *search.found, icons);
}

}  // namespace

void set_game_window_icon(std::filesystem::path icon_path, std::uint32_t pid) {
    give_icon(pid, [&](std::uint32_t size) { return platform::load_ico(icon_path, size); });
}

// dir is owned by this call, so the folder stays open until the icon is read, which may be a
// minute later.
void set_game_window_icon_at(platform::UniqueFd dir, std::string name, std::uint32_t pid) {
    give_icon(pid, [&](std::uint32_t size) { return platform::load_ico_at(dir.get(), name, size); });
}

}  // namespace tarvex
