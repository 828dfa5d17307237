#include "main/cli.hpp"

#include <cstdint>
#include <fmt/format.h>
#include <optional>

#include "launch/cuo_settings.hpp"
#include "launch/game_start.hpp"
#include "lib/launcher.hpp"
#include "lib/manifest.hpp"
#include "lib/profile_lock.hpp"
#include "main/console.hpp"
#include "platform/path_text.hpp"
#include "sync/manifest_fetch.hpp"
#include "sync/patch_mode.hpp"
#include "sync/sync_client.hpp"
#include "sync/update_plan.hpp"
#include "sync/update_run.hpp"

namespace tarvex {
namespace {

Status play(Launcher& launcher, const ProgressFn& progress) {
    auto synced = launcher.sync(progress);
    if (!synced) return std::unexpected(synced.error());
    const Paths& paths = launcher.paths;
    auto settings = write_cuo_settings(paths.classicuo_dir(), paths.client_dir(), synced->manifest,
                                       launcher.config.account, launcher.config.shard_host);
    if (!settings) return std::unexpected(settings.error());
    // The game owns nothing of ours and is never waited for.
    auto game = start_classicuo(synced->exe, paths.classicuo_dir(), paths.logs_dir());
    if (!game) return std::unexpected(game.error());
    return {};
}

Status status(Launcher& launcher) {
    const SyncClient client = SyncClient::new_(launcher);
    auto fetched = fetch_manifest(client, launcher.channel());
    if (!fetched) return std::unexpected(fetched.error());
    // Fingerprints computed here stay in memory only: status saves nothing.
    const Manifest manifest = choose_patch_mode(launcher, std::move(*fetched));
    const UpdatePlan plan = plan_update(manifest, launcher.paths.client_dir(), launcher.state);
    console_out(fmt::format("\nyayın {} · {} dosya güncellenecek · {} inecek · {} yerelden\n", manifest.generated,
                            plan.files.size(), plan.download_bytes, plan.local_bytes));
    return {};
}

Status repair(Launcher& launcher, const ProgressFn& progress) {
    auto bad = launcher.repair(progress);
    if (!bad) return std::unexpected(bad.error());
    console_out(fmt::format("\n{} bozuk dosya\n", *bad));
    return {};
}

Status update(Launcher& launcher, const ProgressFn& progress) {
    auto synced = launcher.sync(progress);
    if (!synced) return std::unexpected(synced.error());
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
        result = status(launcher);
    } else if (command == "repair") {
        result = repair(launcher, progress);
    } else {
        result = update(launcher, progress);
    }

    if (!result) {
        console_err(fmt::format("\nHata: {}\n", result.error().message));
        return 1;
    }
    console_out("\nTamam.\n");
    return 0;
}

int run_cli(const std::string& command) { return cli_flow(command); }

}  // namespace tarvex
