#include "sync/update_run.hpp"

#include <fmt/format.h>
#include <optional>
#include <set>

#include "lib/ascii_case.hpp"
#include "lib/launcher.hpp"
#include "lib/uo_check.hpp"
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
    const std::string uo_text = platform::path_text(*uo);
    if (uo_text != state.base_from) {
        // The copy may put the player's own file of a patch file's size where
        // that patch file is missing; its old record must not vouch for it.
        const std::set<std::string> present = present_patch_files(client_dir, manifest.patch);
        for (const PatchFile& f : manifest.patch)
            if (!present.contains(to_ascii_lower(f.path))) state.files.erase(f.path);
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
