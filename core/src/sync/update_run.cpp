#include "sync/update_run.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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
#include "sync/patch_mode.hpp"
#include "sync/pending_update.hpp"
#include "sync/rebuild_file.hpp"
#include "sync/rebuild_pipeline.hpp"
#include "sync/sync_client.hpp"
#include "sync/update_plan.hpp"

namespace tarvex {

namespace {

// A record vouches only for a patch file of the launcher's own making. One
// that is missing or has another size (the base copy may put the player's
// file of the same size there), or that is still the player's file linked in
// by a run that never finished, loses its record, so the plan rebuilds it
// instead of taking the player's file as patched. True when a record went.
bool forget_uninstalled_files(State& state, const Manifest& manifest, const std::filesystem::path& client_dir,
                              const std::filesystem::path& uo_dir) {
    bool forgot = false;
    std::error_code ec;
    // A player who picked the client folder itself has no other file to tell apart.
    const bool one_folder = std::filesystem::equivalent(client_dir, uo_dir, ec);
    for (const PatchFile& f : manifest.patch) {
        const std::filesystem::path local = join_manifest_path(client_dir, f.path);
        const auto info = platform::file_info(local);
        if (!info || !info->is_regular || info->size != f.size ||
            (!one_folder && std::filesystem::equivalent(local, join_manifest_path(uo_dir, f.path), ec)))
            forgot = state.files.erase(f.path) != 0 || forgot;
    }
    return forgot;
}

Status forget_planned_files(State& state, const UpdatePlan& plan, const std::filesystem::path& state_path) {
    for (const std::string& path : plan.files) state.files.erase(path);
    return save_state(state, state_path);
}


// The first PatchFile of the manifest for each file of the client folder.
// Keyed by the file, not by the path's text: two spellings of one path
// ("a.mul", "./a.mul") are one file, rebuilt and recorded as the first.
std::unordered_map<std::filesystem::path, const PatchFile*> files_by_path(const Manifest& manifest,
                                                                         const std::filesystem::path& client_dir) {
    std::unordered_map<std::filesystem::path, const PatchFile*> out;
    out.reserve(manifest.patch.size());
    for (const PatchFile& f : manifest.patch) out.emplace(join_manifest_path(client_dir, f.path), &f);
    return out;
}

// Decoded bytes that the chunks missing from `copy` add up to.
std::uint64_t download_weight(const PatchFile& file, const LocalCopy& copy) {
    std::uint64_t n = 0;
    std::unordered_set<std::string_view> seen;
    for (const ChunkRef& c : file.chunks)
        if (!copy.index.contains(c.h) && seen.insert(c.h).second) n += c.n;
    return n;
}

// Rebuilds the planned files in order. The chunks of one file are downloaded
// while the file before it is written and verified on the pipeline's
// assembly thread and flushed on its workers; downloads never overlap, so no
// more than six chunk requests are ever in flight and the requests and
// reports come in the same order as one file after another. A file is
// recorded only once it is flushed and in place; the first failure in plan
// order ends the run after the files before it are finished and recorded.
Status rebuild_planned_files(const SyncClient& client, const std::filesystem::path& client_dir,
                             const Manifest& manifest, const IndexedPlan& indexed, State& state,
                             const DownloadCounter& counter, std::uint64_t total, const ProgressFn& progress) {
    const auto by_path = files_by_path(manifest, client_dir);
    const std::vector<std::string>& planned = indexed.plan.files;
    std::vector<const PatchFile*> files(planned.size());
    std::vector<RebuildPipeline::Weight> weights(planned.size());
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const auto it = by_path.find(join_manifest_path(client_dir, planned[i]));
        if (it == by_path.end()) fatal(fmt::format("planlanan dosya manifestte yok: {}", planned[i]));
        files[i] = it->second;
        weights[i] = {download_weight(*files[i], indexed.copies[i]), indexed.copies[i].size};
        largest = std::max(largest, files[i]->size + weights[i].downloads);
    }
    // What one file alone needs (its new size and its downloads), with room
    // for the next file's downloads where they are small beside it.
    RebuildPipeline pipeline(largest + largest / 8);
    std::unordered_set<std::filesystem::path> handed;
    for (std::size_t i = 0; i < planned.size() && !pipeline.failed(); ++i) {
        const PatchFile& file = *files[i];
        const std::filesystem::path target = join_manifest_path(client_dir, file.path);
        // A path planned twice is rebuilt again from the first result, as
        // one after another would: its copy must be read after that is in place.
        const bool again = !handed.insert(target).second;
        if (again) pipeline.drain();
        pipeline.wait_for_room(weights[i]);
        if (pipeline.failed()) break;
        auto source = open_rebuild_source(client_dir, file, again ? nullptr : &indexed.copies[i]);
        if (!source) {
            pipeline.fail_file(i, std::move(source.error()));
            break;
        }
        const ChunkMapHandle map = make_chunk_map();
        if (auto got = download_chunks(client, chunks_to_fetch(file, *source), map, counter, progress, file.path, total);
            !got) {
            pipeline.fail_file(i, std::move(got.error()));
            break;
        }
        pipeline.assemble(i, file, std::move(*source), map, weights[i]);
    }
    RebuildPipeline::Outcome outcome = pipeline.finish();
    for (std::size_t i : outcome.installed) state.files.insert_or_assign(files[i]->path, files[i]->sha256);
    if (outcome.error) return fail(std::move(*outcome.error));
    return {};
}

}  // namespace

Result<SyncResult> sync(Launcher& launcher, const ProgressFn& progress) {
    const auto uo = launcher.uo_dir();
    if (!uo) return fail(NO_UO_DIR_MESSAGE);

    progress({"manifest", "Güncelleme bilgisi alınıyor", 0, 1});
    auto fetched = fetch_release(launcher);
    if (!fetched) return fail(fetched.error());
    const SyncClient client = std::move(fetched->client);
    Manifest manifest = std::move(fetched->manifest);
    progress({"manifest", manifest.generated, 1, 1});

    const UoCheck check = inspect_uo_dir(*uo, &manifest.base);
    if (!check.ok) return fail(uo_summary(check));

    // The launcher's own folders may have been replaced by links since the
    // start: nothing is removed or written until they are real folders again.
    // Opened here once, they are what the rest of the run and the game start
    // work in, whatever their names lead to later.
    auto dirs = launcher.paths.open_own_dirs();
    if (!dirs) return fail(dirs.error());
    manifest = apply_patch_mode(launcher, std::move(manifest), *uo);

    auto exe = ensure_classicuo(launcher, manifest, client, progress, dirs->classicuo);
    if (!exe) return fail(exe.error());

    const std::filesystem::path client_dir = launcher.paths.client_dir();
    const bool forgot = forget_uninstalled_files(launcher.state, manifest, client_dir, *uo);
    const std::string uo_text = platform::path_text(*uo);
    if (uo_text != launcher.state.base_from) {
        // The copy may put a player's file (a copy, not a link, across
        // volumes) where a recorded one went missing: state.json stops
        // vouching for it first.
        if (forgot)
            if (auto saved = save_state(launcher.state, launcher.paths.state_path()); !saved)
                return fail(saved.error());
        // On a worker thread while this run waits: the run makes no report
        // meanwhile, so progress calls never overlap.
        auto copied = run_blocking<BaseCopyStats>(
            [uo = *uo, client_dir, manifest, progress] { return copy_base_files(uo, client_dir, manifest, progress); });
        if (!copied) return fail(copied.error());
        launcher.state.base_from = uo_text;
    }

    remove_map1_files(client_dir);

    IndexedPlan indexed = plan_update_indexed(manifest, client_dir, launcher.state);
    const UpdatePlan& plan = indexed.plan;
    if (plan.files.empty()) {
        progress({"patch", "Dosyalar güncel", 1, 1});
    } else {
        // state.json must never vouch for a file's old content once the file
        // may hold new bytes: the planned files lose their records on disk
        // before the first of them is replaced, and regain them with the final
        // save. A run cut short leaves them unrecorded, so the next run checks
        // them again instead of trusting a stale digest.
        if (auto forgotten = forget_planned_files(launcher.state, plan, launcher.paths.state_path()); !forgotten)
            return fail(forgotten.error());
        const std::uint64_t total = plan.download_bytes == 0 ? 1 : plan.download_bytes;
        const DownloadCounter counter = make_download_counter();
        if (auto rebuilt = rebuild_planned_files(client, client_dir, manifest, indexed, launcher.state, counter, total,
                                                 progress);
            !rebuilt)
            return fail(rebuilt.error());
        progress({"patch", fmt::format("{} dosya güncellendi", plan.files.size()), total, total});
    }

    launcher.state.manifest_generated = manifest.generated;
    if (auto saved = launcher.save(); !saved) return fail(saved.error());
    progress({"ready", "Hazır", 1, 1});
    return SyncResult{std::move(manifest), std::move(*exe), std::move(*dirs)};
}

}  // namespace tarvex
