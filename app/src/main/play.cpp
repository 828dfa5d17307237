#include "main/play.hpp"

#include "launch/cuo_settings.hpp"
#include "launch/game_start.hpp"
#include "lib/launcher.hpp"
#include "sync/update_run.hpp"

namespace tarvex {

Status play(Launcher& launcher, const ProgressFn& progress) {
    auto run = TRY(run_update(launcher, progress));
    const Paths& paths = launcher.paths;
    // The launcher's own copy of the data, never the player's folder.
    // Both go through the folders as the run opened them, so a folder
    // replaced by a link since then leads nothing elsewhere.
    TRY(write_cuo_settings(run.dirs.classicuo, paths.client_dir(), run.manifest, launcher.config.account,
                           launcher.config.shard_host));
    // The game keeps no handle of ours and is never waited for.
    TRY(start_classicuo(run.exe, run.dirs.classicuo, run.dirs.logs));
    return {};
}

}  // namespace tarvex
