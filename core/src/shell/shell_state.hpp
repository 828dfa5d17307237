#pragma once
// What the running shell keeps: the context, its operations and hooks, and
// its windows. Touched on the main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell_app.hpp"
#include "shell/app_context.hpp"
#include "shell/shell.hpp"
#include "shell/shell_surface.hpp"
#include "window/main_thread.hpp"
#include "window/web_window.hpp"

namespace tarvex::shell {

struct ShellState {
    AppContext context;
    ShellOps operations;
    CommandHook invoke;
    SetupHook setup;
    AppHandle app;
    // This run's secret of the top frame's bridge script (see shell_scripts.cpp).
    std::string bridge_key;
    window::WebContext* web_context = nullptr;
    std::vector<std::unique_ptr<ShellSurface>> surfaces;
    std::shared_ptr<window::MainLoop> loop;
    int open_windows = 0;
    bool windows_created = false;
};

// Delivers event `name` with `payload` (JSON text, passed on as it is written)
// to the listeners of every window's page, or only of the window `target`
// when given. Main thread.
void deliver_event(ShellState& state, const std::optional<std::string>& target, const std::string& name,
                   std::string_view payload);

}  // namespace tarvex::shell
