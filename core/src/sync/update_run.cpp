#include "sync/update_run.hpp"

#include <fmt/format.h>
#include <optional>
#include <system_error>

#include "lib/launcher.hpp"
#include "lib/paths.hpp"
#include "lib/state.hpp"
#include "lib/uo_check.hpp"
#include "platform/file_info.hpp"
#include "platform/path_text.hpp"
#include "sync/base_copy.hpp"
#include "sync/blocking_task.hpp"
#include "sync/classicuo_install.hpp"
#include "sync/client_names.hpp"
#include "sync/manifest_fetch.hpp"
#include "sync/patch_mode.hpp"
#include "sync/rebuild_file.hpp"
#include "sync/sync_client.hpp"
#include "sync/update_plan.hpp"

namespace tarvex {

namespace {

// A record vouches only for a patch file of the launcher's own making. One
// that is missing or has another size (the base copy may put the player's
// file of the same size there), or that is still the player's file linked in
// by a run that never finished, loses its record, so the plan rebuilds it
// instead of taking the player's file as patched.
void forget_uninstalled_files(State& state, const Manifest& manifest, const std::filesystem::path& client_dir,
                              const std::filesystem::path& uo_dir) {
    std::error_code ec;
    // A player who picked the client folder itself has no other file to tell apart.
    const bool one_folder = std::filesystem::equivalent(client_dir, uo_dir, ec);
    for (const PatchFile& f : manifest.patch) {
        const std::filesystem::path local = join_manifest_path(client_dir, f.path);
        const auto info = platform::file_info(local);
        if (!info || !info->is_regular || info->size != f.size ||
            (!one_folder && std::filesystem::equivalent(local, join_manifest_path(uo_dir, f.path), ec)))
            state.files.erase(f.path);
    }
}

Status forget_planned_files(State& state, const UpdatePlan& plan, const std::filesystem::path& state_path) {
    for (const std::string& path : plan.files) state.files.erase(path);
    return save_state(state, state_path);
}

}  // namespace

Result<SyncResult> Launcher::sync(const ProgressFn& progress) {
    const auto uo = uo_dir();
    if (!uo) return fail(NO_UO_DIR_MESSAGE);

    progress({"manifest", "Güncelleme bilgisi alınıyor", 0, 1});
    const SyncClient client = SyncClient::new_(*this);
    auto fetched = fetch_manifest(client, channel());
    if (!fetched) return fail(fetched.error());
    Manifest manifest = std::move(*fetched);
    progress({"manifest", manifest.generated, 1, 1});

    const UoCheck check = inspect_uo_dir(*uo, &manifest.base);
    if (!check.ok) return fail(uo_summary(check));

    manifest = apply_patch_mode(*this, std::move(manifest), *uo);

    auto exe = ensure_classicuo(*this, manifest, client, progress);
    if (!exe) return fail(exe.error());

    const std::filesystem::path client_dir = paths.client_dir();
    forget_uninstalled_files(state, manifest, client_dir, *uo);
    const std::string uo_text = platform::path_text(*uo);
    if (uo_text != state.base_from) {
        // On a worker thread while this run waits: the run makes no report
        // meanwhile, so progress calls never overlap.
        auto copied = run_blocking<BaseCopyStats>(
            [uo = *uo, client_dir, manifest, progress] { return copy_base_files(uo, client_dir, manifest, progress); });
        if (!copied) return fail(copied.error());
        state.base_from = uo_text;
    }

    remove_map1_files(client_dir);

    const UpdatePlan plan = plan_update(manifest, client_dir, state);
    if (plan.files.empty()) {
        progress({"patch", "Dosyalar güncel", 1, 1});
    } else {
        // state.json must never vouch for a file's old content once the file
        // may hold new bytes: the planned files lose their records on disk
        // before the first of them is replaced, and regain them with the final
        // save. A run cut short leaves them unrecorded, so the next run checks
        // them again instead of trusting a stale digest.
        if (auto forgotten = forget_planned_files(state, plan, paths.state_path()); !forgotten)
            return fail(forgotten.error());
        const std::uint64_t total = plan.download_bytes == 0 ? 1 : plan.download_bytes;
        const DownloadCounter counter = make_download_counter();
        for (const std::string& path : plan.files) {
            const PatchFile* file = nullptr;
            for (const PatchFile& f : manifest.patch)
                if (f.path == path) {
                    file = &f;
                    break;
                }
            if (file == nullptr) fatal(fmt::format("planlanan dosya manifestte yok: {}", path));
            if (auto rebuilt = rebuild_file(client, client_dir, *file, state, counter, total, progress); !rebuilt)
                return fail(rebuilt.error());
        }
        progress({"patch", fmt::format("{} dosya güncellendi", plan.files.size()), total, total});
    }

    state.manifest_generated = manifest.generated;
    if (auto saved = save(); !saved) return fail(saved.error());
    progress({"ready", "Hazır", 1, 1});
    return SyncResult{std::move(manifest), std::move(*exe)};
}

}  // namespace tarvex
