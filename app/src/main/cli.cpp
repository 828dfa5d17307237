#include "main/cli.hpp"

#include <cstdint>
#include <fmt/format.h>
#include <optional>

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

int cli_flow(const std::string& command) {
    // Taken before the context is loaded (which rewrites config.json), so a
    // second run on the profile changes nothing. A profile whose folder
    // cannot even be named fails in the load below.
    std::optional<ProfileLock> profile;
    if (command != "status")
        if (auto paths = Paths::new_()) {
            auto locked = lock_profile(*paths);
            if (!locked) {
                console_err(fmt::format("Açılamadı: {}\n", locked.error().message));
                return 1;
            }
            profile = std::move(*locked);
        }
    auto loaded = Launcher::load();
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
