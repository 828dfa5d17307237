#pragma once
// The first step of every operation on the current release, and the report
// of what the next update run would do. The update run and the repair take
// the client and the manifest and go on with their own recorded patch-set
// choice; the console's "status" and the window's preflight stop at the plan.
#include "base/error.hpp"
#include "lib/manifest.hpp"
#include "sync/sync_client.hpp"
#include "sync/update_plan.hpp"

namespace tarvex {

struct Launcher;

// A client of the launcher's update server and the manifest of its channel.
struct FetchedRelease {
    SyncClient client;
    Manifest manifest;
};

// `SyncClient::new_` and `fetch_manifest` for `Launcher::channel`; the
// fetch's error passes through unchanged.
Result<FetchedRelease> fetch_release(const Launcher& launcher);

// What the next update run would rebuild over the present client folder.
struct PendingUpdate {
    Manifest manifest;  // narrowed to the patch set that the configured folder gets
    UpdatePlan plan;
};

// The fetch, the patch-set choice that records nothing (`choose_patch_mode`)
// and the plan. Only the fetch can fail; fingerprints computed for the choice
// stay in the launcher's cache, in memory only.
Result<PendingUpdate> pending_update(Launcher& launcher);

}  // namespace tarvex
