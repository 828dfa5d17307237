#include "main/job_commands.hpp"

#include <optional>

#include "lib/profile_lock.hpp"
#include "lib/state.hpp"
#include "main/busy_guard.hpp"
#include "main/play.hpp"
#include "main/progress_emitter.hpp"
#include "sync/repair.hpp"
#include "sync/update_run.hpp"

namespace tarvex {

Result<std::string> run_job(AppState& state, const AppHandle& app,
                            const std::function<Result<std::string>(Launcher&, const ProgressFn&)>& body) {
    auto guard = BusyGuard::claim(state.busy);
    if (!guard) return fail(std::move(guard.error()));
    std::optional<Result<std::string>> result;
    {
        std::lock_guard lock(state.launcher_lock);
        // Built under the lock: a job waiting for it sends nothing.
        const ProgressFn progress = make_progress_emitter(app);
        // One run per profile, also against a console run or another window.
        if (auto profile = lock_profile(state.launcher.paths); !profile) {
            result = fail(std::move(profile.error()));
        } else {
            // Another launcher may have run on the profile since this window
            // read state.json: records read before would vouch for bytes that
            // are no longer there.
            state.launcher.state = load_state(state.launcher.paths.state_path());
            result = body(state.launcher, progress);
        }
    }
    // Lock first, then the flag; the answer goes out after both.
    { BusyGuard release = std::move(*guard); }
    return std::move(*result);
}

Result<std::string> update_command(AppState& state, const AppHandle& app) {
    return run_job(state, app, [](Launcher& launcher, const ProgressFn& progress) -> Result<std::string> {
        TRY(sync(launcher, progress));
        return std::string("null");
    });
}

Result<std::string> play_command(AppState& state, const AppHandle& app) {
    return run_job(state, app, [](Launcher& launcher, const ProgressFn& progress) -> Result<std::string> {
        TRY(play(launcher, progress));
        return std::string("null");
    });
}

Result<std::string> repair_command(AppState& state, const AppHandle& app) {
    return run_job(state, app, [](Launcher& launcher, const ProgressFn& progress) -> Result<std::string> {
        return std::to_string(TRY(repair(launcher, progress)));
    });
}

}  // namespace tarvex
