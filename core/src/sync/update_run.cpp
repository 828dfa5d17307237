#include "sync/update_run.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <map>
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
#include "sync/ordered_reports.hpp"
#include "sync/rebuild_pipeline.hpp"
#include "sync/sync_client.hpp"
#include "sync/update_plan.hpp"

namespace tarvex {

namespace {

// The first PatchFile of the manifest for each file of the client folder.
// Keyed by the file, not by the path's text: two spellings of one path
// ("a.mul", "./a.mul") are one file, rebuilt as the first and recorded under
// every spelling.
std::unordered_map<std::filesystem::path, const PatchFile*> files_by_path(const Manifest& manifest,
                                                                          const std::filesystem::path& client_dir) {
    std::unordered_map<std::filesystem::path, const PatchFile*> out;
    out.reserve(manifest.patch.size());
    for (const PatchFile& f : manifest.patch) out.emplace(join_manifest_path(client_dir, f.path), &f);
    return out;
}

// A record vouches only for a patch file of the launcher's own making. One
// that is missing or has another size (the base copy may put the player's
// file of the same size there), or that is still the player's file linked in
// by a run that never finished, loses its record, so the plan rebuilds it
// instead of taking the player's file as patched.
// (The client folder is never the player's folder itself: the run refuses
// folders that overlap before it starts.)
void forget_uninstalled_files(State& state, const Manifest& manifest, const platform::BeneathRoot& client,
                              const std::filesystem::path& uo_dir) {
    const std::filesystem::path& client_dir = client.path;
    const auto first = files_by_path(manifest, client_dir);
    for (const PatchFile& f : manifest.patch) {
        const std::filesystem::path local = join_manifest_path(client_dir, f.path);
        // As the rebuild sees the file: beneath the folder, no link followed.
        const auto entry = platform::entry_beneath(client, local.lexically_relative(client_dir));
        bool ours = false;
        if (entry) {
            const auto info = platform::entry_info_at(entry->dir.get(), entry->name);
            ours = info && info->is_regular && info->size == first.at(local)->size &&
                   !platform::same_file_at(entry->dir.get(), entry->name, join_manifest_path(uo_dir, f.path));
        }
        if (!ours) state.files.erase(f.path);
    }
}

// Before the base copy places a file, state.json stops vouching for what
// the run no longer trusts: the copy may put a player's file (a copy, not a
// link, across volumes) where such a file was.
bool forget_untrusted_records(State& on_disk, const std::map<std::string, std::string>& trusted) {
    return std::erase_if(on_disk.files, [&](const auto& record) {
               const auto it = trusted.find(record.first);
               return it == trusted.end() || it->second != record.second;
           }) != 0;
}

// Decoded bytes that the chunks missing from `copy` add up to.
std::uint64_t download_weight(const PatchFile& file, const LocalCopy& copy) {
    std::uint64_t n = 0;
    std::unordered_set<std::string_view> seen;
    for (const ChunkRef& c : file.chunks)
        if (!copy.index.contains(c.h) && seen.insert(c.h).second) n += c.n;
    return n;
}

// One file of the client folder that the plan names, under one spelling or more.
struct PlannedFile {
    const PatchFile* file;               // the manifest's first entry for it
    std::size_t copy;                    // the plan's index of its current copy
    std::vector<std::size_t> spellings;  // positions in the plan's list
};

// Rebuilds the planned files in order. The chunks of one file are downloaded
// while the file before it is written and verified on the pipeline's
// assembly thread and flushed on its workers; downloads never overlap, so no
// more than six chunk requests are ever in flight and the requests come in
// the same order as one file after another, and so do the reports, which
// wait for the files before theirs to be in place. A file is recorded only
// once it is flushed and in place, and the records of the planned files
// leave state.json just before the first file takes its target's place. The
// first failure in plan order ends the run after the files before it are
// finished and recorded; a failure on a worker stops the download of the
// file after it at once, as one file after another would never have begun it.
Status rebuild_planned_files(const SyncClient& client, const platform::BeneathRoot& client_root,
                             const Manifest& manifest, const IndexedPlan& indexed, State& state,
                             const platform::BeneathRoot& data, const DownloadCounter& counter, std::uint64_t total,
                             const ProgressFn& progress) {
    const std::filesystem::path& client_dir = client_root.path;
    const auto by_path = files_by_path(manifest, client_dir);
    const std::vector<std::string>& planned = indexed.plan.files;
    std::vector<PlannedFile> files;
    std::unordered_map<std::filesystem::path, std::size_t> slot_of;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const std::filesystem::path target = join_manifest_path(client_dir, planned[i]);
        const auto it = by_path.find(target);
        if (it == by_path.end()) fatal(fmt::format("planlanan dosya manifestte yok: {}", planned[i]));
        const auto [slot, fresh] = slot_of.emplace(target, files.size());
        if (fresh)
            files.push_back(PlannedFile{it->second, i, {i}});
        else
            files[slot->second].spellings.push_back(i);
    }
    std::vector<RebuildPipeline::Weight> weights(files.size());
    std::uint64_t largest = 0;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const LocalCopy& copy = indexed.copies[files[k].copy];
        weights[k] = {download_weight(*files[k].file, copy), copy.size};
        largest = std::max(largest, files[k].file->size + weights[k].downloads);
    }

    OrderedReports reports(progress);
    platform::HttpStop stop_downloads;
    RebuildSteps steps;
    steps.before_first_install = [&] {
        return forget_on_disk(data, [&](State& on_disk) {
            bool forgot = false;
            for (const std::string& path : planned) forgot = on_disk.files.erase(path) != 0 || forgot;
            return forgot;
        });
    };
    steps.placed = [&](std::size_t k) { reports.placed(k); };
    steps.failing = [&] { stop_downloads.ask(); };
    // What one file alone needs (its new size and its downloads), with room
    // for the next file's downloads where they are small beside it.
    RebuildPipeline pipeline(largest + largest / 8, 4, std::move(steps));
    for (std::size_t k = 0; k < files.size() && !pipeline.failed(); ++k) {
        const PatchFile& file = *files[k].file;
        pipeline.wait_for_room(weights[k]);
        if (pipeline.failed()) break;
        auto source = open_rebuild_source(client_root, file, &indexed.copies[files[k].copy]);
        if (!source) {
            pipeline.fail_file(k, std::move(source.error()));
            break;
        }
        const ChunkMapHandle map = make_chunk_map();
        const ProgressFn file_reports = [&reports, k](Progress p) { reports.report(k, std::move(p)); };
        if (auto got = download_chunks(client, chunks_to_fetch(file, *source), map, counter, file_reports, file.path,
                                       total, &stop_downloads);
            !got) {
            pipeline.fail_file(k, std::move(got.error()));
            break;
        }
        pipeline.assemble(k, file, std::move(*source), map, weights[k]);
    }
    RebuildPipeline::Outcome outcome = pipeline.finish();
    for (std::size_t k : outcome.installed)
        for (std::size_t i : files[k].spellings) state.files.insert_or_assign(planned[i], files[k].file->sha256);
    if (outcome.error) return fail(std::move(*outcome.error));
    return {};
}

}  // namespace

Result<SyncResult> run_update(Launcher& launcher, const ProgressFn& progress) {
    const auto uo = launcher.uo_dir();
    if (!uo) return fail(NO_UO_DIR_MESSAGE);
    // Before the first report, as the missing folder above: nothing of the
    // run may land in the player's folder.
    TRY(launcher.check_folders_apart());

    progress({"manifest", "Güncelleme bilgisi alınıyor", 0, 1});
    FetchedRelease fetched = TRY(fetch_release(launcher));
    const SyncClient client = std::move(fetched.client);
    Manifest manifest = std::move(fetched.manifest);
    progress({"manifest", manifest.generated, 1, 1});

    const UoCheck check = inspect_uo_dir(*uo, &manifest.base);
    if (!check.ok) return fail(uo_summary(check));

    // The launcher's own folders may have been replaced by links since the
    // start: nothing is removed or written until they are real folders again.
    // Opened here once, beneath the data folder as the run opened it, they are
    // what the rest of the run and the game start work in, whatever their
    // names (or the data folder's) lead to later.
    OwnDirs dirs = TRY(open_own_dirs(launcher.dir));
    manifest = apply_patch_mode(launcher, std::move(manifest), *uo);

    std::filesystem::path exe = TRY(ensure_classicuo(launcher, manifest, client, progress, dirs.classicuo));

    forget_uninstalled_files(launcher.state, manifest, dirs.client, *uo);
    const std::string uo_text = platform::path_text(*uo);
    if (uo_text != launcher.state.base_from) {
        // On a worker thread while this run waits: the run makes no report
        // meanwhile, so progress calls never overlap, nor does anything
        // change the state in memory.
        BeforePlacing forget = [&data = launcher.dir, &trusted = launcher.state.files] {
            return forget_on_disk(data, [&](State& on_disk) { return forget_untrusted_records(on_disk, trusted); });
        };
        TRY(run_blocking<BaseCopyStats>([uo = *uo, &client = dirs.client, manifest, progress, forget] {
            return copy_base_files(uo, client, manifest, progress, forget);
        }));
        launcher.state.base_from = uo_text;
    }

    remove_map1_files(dirs.client);

    IndexedPlan indexed = plan_update(manifest, &dirs.client, dirs.client.path, launcher.state);
    const UpdatePlan& plan = indexed.plan;
    if (plan.files.empty()) {
        progress({"patch", "Dosyalar güncel", 1, 1});
    } else {
        const std::uint64_t total = plan.download_bytes == 0 ? 1 : plan.download_bytes;
        const DownloadCounter counter = make_download_counter();
        TRY(rebuild_planned_files(client, dirs.client, manifest, indexed, launcher.state, launcher.dir, counter, total,
                                  progress));
        progress({"patch", fmt::format("{} dosya güncellendi", plan.files.size()), total, total});
    }

    launcher.state.manifest_generated = manifest.generated;
    TRY(launcher.save());
    progress({"ready", "Hazır", 1, 1});
    return SyncResult{std::move(manifest), std::move(exe), std::move(dirs)};
}

}  // namespace tarvex
