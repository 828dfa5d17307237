#include "main/cli.hpp"

#include <cstdint>
#include <fmt/format.h>
#include <optional>

#include "lib/folders_apart.hpp"
#include "lib/launcher.hpp"
#include "lib/profile_lock.hpp"
#include "main/console.hpp"
#include "main/play.hpp"
#include "platform/path_text.hpp"
#include "sync/pending_update.hpp"
#include "sync/repair.hpp"
#include "sync/update_run.hpp"

namespace tarvex {
namespace {

Status cli_status(Launcher& launcher) {
    // Fingerprints computed here stay in memory only: status saves nothing.
    auto pending = TRY(pending_update(launcher));
    const UpdatePlan& plan = pending.plan;
    console_out(fmt::format("\nyayın {} · {} dosya güncellenecek · {} inecek · {} yerelden\n",
                            pending.manifest.generated, plan.files.size(), plan.download_bytes, plan.local_bytes));
    return {};
}

Status cli_repair(Launcher& launcher, const ProgressFn& progress) {
    auto bad = TRY(repair(launcher, progress));
    console_out(fmt::format("\n{} bozuk dosya\n", bad));
    return {};
}

Status cli_update(Launcher& launcher, const ProgressFn& progress) {
    TRY(run_update(launcher, progress));
    return {};
}

}  // namespace

void print_console_progress(Progress progress) {
    const std::uint64_t pct = progress.total == 0 ? 0 : progress.done * 100 / progress.total;
    console_out(fmt::format("  [{:>3}%] {:<9} {}\n", pct, progress.phase, progress.label));
}

namespace {

// The data folder is opened once, here: the lock, the load and the whole run
// go through that handle, so the folder renamed away and replaced by a link
// meanwhile leads nothing of the run elsewhere.
Result<Launcher> open_console_run(const std::string& command, std::optional<ProfileLock>& profile) {
    Paths paths = TRY(Paths::new_());
    platform::BeneathRoot dir = TRY(paths.open_data_dir());
    if (command != "status") {
        // Before the lock file is made: a data folder that is the player's
        // folder (or lies in it, or holds it) gets nothing, not even the lock.
        const auto config = load_config(dir, BadConfig::leave);
        if (config && config->uo_dir) TRY(check_folders_apart(dir, *config->uo_dir));
        // Taken before the context is loaded (which rewrites config.json), so
        // a second run on the profile changes nothing.
        profile = TRY(lock_profile(dir));
    }
    return Launcher::load_in(std::move(paths), std::move(dir));
}

}  // namespace

int cli_flow(const std::string& command) {
    std::optional<ProfileLock> profile;
    auto loaded = open_console_run(command, profile);
    if (!loaded) {
        console_err(fmt::format("Açılamadı: {}\n", loaded.error().message));
        return 1;
    }
    Launcher launcher = std::move(*loaded);

    console_out(fmt::format("profil   : {}\n", platform::path_text(launcher.paths.root)));
    console_out(fmt::format("yayın    : {} ({})\n", launcher.base_url(), launcher.channel()));
    console_out(fmt::format("UO       : {}\n", launcher.config.uo_dir.value_or("(seçilmedi)")));

    const ProgressFn progress = print_console_progress;
    Status result;
    if (command == "play") {
        result = play(launcher, progress);
    } else if (command == "status") {
        result = cli_status(launcher);
    } else if (command == "repair") {
        result = cli_repair(launcher, progress);
    } else {
        result = cli_update(launcher, progress);
    }

    if (!result) {
        console_err(fmt::format("\nHata: {}\n", result.error().message));
        return 1;
    }
    console_out("\nTamam.\n");
    return 0;
}

}  // namespace tarvex
