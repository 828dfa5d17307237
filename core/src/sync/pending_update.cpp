#include "sync/pending_update.hpp"

#include "lib/launcher.hpp"
#include "sync/manifest_fetch.hpp"
#include "sync/patch_mode.hpp"

namespace tarvex {

Result<FetchedRelease> fetch_release(const Launcher& launcher) {
    SyncClient client = SyncClient::new_(launcher);
    auto manifest = fetch_manifest(client, launcher.channel());
    if (!manifest) return fail(std::move(manifest.error()));
    return FetchedRelease{std::move(client), std::move(*manifest)};
}

Result<PendingUpdate> pending_update(Launcher& launcher) {
    Result<Manifest> fetched = [&]() -> Result<Manifest> {
        auto release = fetch_release(launcher);
        if (!release) return fail(std::move(release.error()));
        // The plan makes no request: the client goes before it.
        return std::move(release->manifest);
    }();
    if (!fetched) return fail(std::move(fetched.error()));
    Manifest manifest = choose_patch_mode(launcher, std::move(*fetched));
    UpdatePlan plan = plan_update(manifest, launcher.paths.client_dir(), launcher.state);
    return PendingUpdate{std::move(manifest), std::move(plan)};
}

}  // namespace tarvex
