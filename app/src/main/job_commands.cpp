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

namespace {

// What a job works from. When state.json is as this window last saw it,
// nothing contradicts the state in memory, which keeps what the window
// learned since (a failed run's records, the preflight's fingerprints).
// When another launcher has written it, records read before would vouch for
// bytes that are no longer there: the file wins, and of memory only the
// fingerprints that it does not hold stay, as each is checked against its
// file's size and time before it is used.
State job_state(const State& on_disk, const State& last_seen, State in_memory) {
    if (on_disk == last_seen) return in_memory;
    State out = on_disk;
    for (auto& [path, fp] : in_memory.fp_cache) out.fp_cache.try_emplace(path, std::move(fp));
    return out;
}

// The job opens the data folder once, at its start (the folder may have been
// moved behind a link since the window opened); the lock, state.json and the
// whole run go through that handle, which the window's own saves then use.
Result<std::string> run_in_data_dir(AppState& state, const ProgressFn& progress,
                                    const std::function<Result<std::string>(Launcher&, const ProgressFn&)>& body) {
    Launcher& launcher = state.launcher;
    TRY(launcher.open_dir());
    // Before the lock file is made: nothing goes into the player's folder.
    TRY(launcher.check_folders_apart());
    // One run per profile, also against a console run or another window.
    const ProfileLock profile = TRY(lock_profile(launcher.dir));
    // Another launcher may have run on the profile since this window read
    // state.json.
    launcher.state = job_state(load_state(launcher.dir), state.state_on_disk, std::move(launcher.state));
    auto result = body(launcher, progress);
    state.state_on_disk = load_state(launcher.dir);  // still this window's alone
    return result;
}

}  // namespace

Result<std::string> run_job(AppState& state, const shell::AppHandle& app,
                            const std::function<Result<std::string>(Launcher&, const ProgressFn&)>& body) {
    BusyGuard guard = TRY(BusyGuard::claim(state.busy));
    std::optional<Result<std::string>> result;
    {
        std::lock_guard lock(state.launcher_lock);
        // Built under the lock: a job waiting for it sends nothing.
        const ProgressFn progress = make_progress_emitter(app);
        result = run_in_data_dir(state, progress, body);
    }
    // Lock first, then the flag; the answer goes out after both.
    { BusyGuard release = std::move(guard); }
    return std::move(*result);
}

Result<std::string> update_command(AppState& state, const shell::AppHandle& app) {
    return run_job(state, app, [](Launcher& launcher, const ProgressFn& progress) -> Result<std::string> {
        TRY(run_update(launcher, progress));
        return std::string("null");
    });
}

Result<std::string> play_command(AppState& state, const shell::AppHandle& app) {
    return run_job(state, app, [](Launcher& launcher, const ProgressFn& progress) -> Result<std::string> {
        TRY(play(launcher, progress));
        return std::string("null");
    });
}

Result<std::string> repair_command(AppState& state, const shell::AppHandle& app) {
    return run_job(state, app, [](Launcher& launcher, const ProgressFn& progress) -> Result<std::string> {
        return std::to_string(TRY(repair(launcher, progress)));
    });
}

}  // namespace tarvex
