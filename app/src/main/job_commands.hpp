#pragma once
// The three long jobs of the window: update, play (update, then the game)
// and repair. They exclude one another through the busy flag and hold the
// launcher lock for the whole run; every engine report becomes a "progress"
// event. The flag is clear and the lock free before the caller answers.
#include <cstdint>
#include <functional>
#include <string>

#include "base/error.hpp"
#include "main/app_state.hpp"
#include "sync/progress.hpp"

namespace tarvex {

// Claim, lock, build the emitter, run `body`, release the lock, clear the
// flag; a refused claim touches nothing and sends no event.
Result<std::string> run_job(AppState& state, const shell::AppHandle& app,
                            const std::function<Result<std::string>(Launcher&, const ProgressFn&)>& body);

Result<std::string> update_command(AppState& state, const shell::AppHandle& app);
Result<std::string> play_command(AppState& state, const shell::AppHandle& app);
Result<std::string> repair_command(AppState& state, const shell::AppHandle& app);

}  // namespace tarvex
