#include "main/play.hpp"

#include "launch/cuo_settings.hpp"
#include "launch/game_start.hpp"
#include "lib/launcher.hpp"
#include "sync/update_run.hpp"

namespace tarvex {

Status play(Launcher& launcher, const ProgressFn& progress) {
    auto run = sync(launcher, progress);
    if (!run) return fail(std::move(run.error()));
    const Paths& paths = launcher.paths;
    // The launcher's own copy of the data, never the player's folder.
    // Both go through the folders as the run opened them, so a folder
    // replaced by a link since then leads nothing elsewhere.
    auto settings = write_cuo_settings(run->dirs.classicuo, paths.client_dir(), run->manifest,
                                       launcher.config.account, launcher.config.shard_host);
    if (!settings) return fail(std::move(settings.error()));
    // The game keeps no handle of ours and is never waited for.
    auto game = start_classicuo(run->exe, run->dirs.classicuo, run->dirs.logs);
    if (!game) return fail(std::move(game.error()));
    return {};
}

}  // namespace tarvex
