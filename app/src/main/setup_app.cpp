/*
 * Loads the launcher and hands it to the application as shared state; a failed load leaves nothing
 * managed.
 */
#include "main/app_state.hpp"
#include "main/commands.hpp"

namespace tarvex {

Status setup_app(shell::AppHandle app) {
    auto launcher = TRY(Launcher::load());
    app->manage(std::make_shared<AppState>(std::move(launcher)));
    return {};
}

// Null for an empty handle.
std::shared_ptr<AppState> app_state_of(const shell::AppHandle& app) { return app ? app->managed<AppState>() : nullptr; }

}  // namespace tarvex
