#pragma once
// The web-view application shell: one window per configured window, its web
// view serving the embedded front end under tarvex://localhost/, the page's
// global object window.tarvexShell, and the call and event channels between
// page and native side. The window system itself is reached only through
// window/web_window.hpp and window/main_thread.hpp.
//
// Start-up: a builder collects components (folder dialog, self-update), the
// set-up hook and the command hook; running it with an application context
// initialises the components, then, once the event loop is first ready,
// creates the windows and runs the set-up hook. Closing the last window ends
// the process.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "shell/shell_app.hpp"
#include "shell/app_context.hpp"
#include "shell/shell_surface.hpp"

namespace tarvex::shell {

inline constexpr std::string_view LOCAL_ORIGIN = "tarvex://localhost";

struct ShellComponent {
    std::string name;
    // Runs before the event loop; an error stops the start.
    std::function<Status(const AppHandle& app, const AppContext& context)> init;
    ShellOps operations;  // the shell operations it serves, by full name
};

using SetupHook = std::function<Status(const AppHandle& app)>;

struct ShellBuilder {
    std::vector<ShellComponent> components;
    SetupHook setup;     // default: does nothing
    CommandHook invoke;  // default: declines every call
};

ShellBuilder default_shell_builder();
void add_component(ShellBuilder& builder, ShellComponent component);

struct ShellState;

struct RunningShell {
    AppHandle app;
    std::shared_ptr<ShellState> state;
};

// Opens the display, initialises the components and queues the window
// creation and the set-up hook for the first turn of the default main loop. Tests drive that
// loop themselves; a failed window or set-up then still ends the process.
Result<RunningShell> start_shell(ShellBuilder builder, AppContext context);

// start_shell, then the event loop; ends the process when the last window
// closes (code 0). Returns only the error of a start that failed.
Error run_shell(ShellBuilder builder, AppContext context);

// For tests: the window with that label once it exists, and whether every
// window has been closed.
ShellSurface* find_surface(const RunningShell& shell, const std::string& label);
bool all_windows_closed(const RunningShell& shell);

}  // namespace tarvex::shell
