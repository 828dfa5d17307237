#include "main/play.hpp"

#include "launch/cuo_settings.hpp"
#include "launch/game_start.hpp"
#include "lib/launcher.hpp"
#include "sync/update_run.hpp"

namespace tarvex {

Status play(Launcher& launcher, const ProgressFn& progress) {
    auto run = TRY(sync(launcher, progress));
    const Paths& paths = launcher.paths;
    // The launcher's own copy of the data, never the player's folder.
    TRY(write_cuo_settings(paths.classicuo_dir(), paths.client_dir(), run.manifest, launcher.config.account,
                           launcher.config.shard_host));
    // The game keeps no handle of ours and is never waited for.
    TRY(start_classicuo(run.exe, paths.classicuo_dir(), paths.logs_dir()));
    return {};
}

}  // namespace tarvex
