#include "sync/pending_update.hpp"

#include "lib/launcher.hpp"
#include "sync/manifest_fetch.hpp"
#include "sync/patch_mode.hpp"
#include "sync/update_plan.hpp"

namespace tarvex {

Result<FetchedRelease> fetch_release(const Launcher& launcher) {
    SyncClient client = SyncClient::new_(launcher);
    Manifest manifest = TRY(fetch_manifest(client, launcher.channel()));
    return FetchedRelease{std::move(client), std::move(manifest)};
}

Result<PendingUpdate> pending_update(Launcher& launcher) {
    // The plan makes no request: the client ends with this statement, before it.
    Manifest fetched = TRY(fetch_release(launcher)).manifest;
    Manifest manifest = choose_patch_mode(launcher, std::move(fetched));
    // Beneath the data folder as the run opened it, no link followed; a
    // client folder that is not there yet plans every file.
    const auto client = platform::open_root_beneath(launcher.dir, "client");
    UpdatePlan plan =
        plan_update(manifest, client ? &*client : nullptr, launcher.paths.client_dir(), launcher.state).plan;
    return PendingUpdate{std::move(manifest), std::move(plan)};
}

}  // namespace tarvex
