/*
 * Picks one of a manifest's two patch lists and, when the pick differs from the recorded one,
 * clears the client folder of files from both. The recording path and the preview path share the
 * same choice and narrowing steps, so equal inputs give equal results. Callers get a manifest with
 * a single patch list.
 */
#include "sync/patch_mode.hpp"

#include <optional>
#include <set>
#include <unordered_map>

#include "base/ascii_case.hpp"
#include "base/utf8.hpp"
#include "lib/launcher.hpp"
#include "lib/uo_files.hpp"
#include "lib/verdata_check.hpp"
#include "platform/beneath.hpp"
#include "platform/file_write.hpp"
#include "platform/folder_entries.hpp"
#include "platform/path_text.hpp"
#include "sync/client_names.hpp"

namespace tarvex {

namespace {

// The requirement check runs only when both the verdata section and a folder exist; it is handed
// the fingerprint cache, hence the mutable state.
std::string_view choose_mode(const Manifest& manifest, const std::optional<std::filesystem::path>& uo_dir,
                             State& state) {
    if (!manifest.verdata || !uo_dir) return PATCH_MODE_FULL;
    return verdata_requirements_met(*uo_dir, manifest.verdata->requires_, state.fp_cache) ? PATCH_MODE_VERDATA
                                                                                          : PATCH_MODE_FULL;
}

}  // namespace

Manifest select_patch_set(Manifest manifest, std::string_view mode) {
    // The list must be moved out before the reset below destroys the section that holds it.
    if (mode == PATCH_MODE_VERDATA && manifest.verdata) manifest.patch = std::move(manifest.verdata->patch);
    manifest.verdata.reset();
    return manifest;
}

Manifest apply_patch_mode(Launcher& launcher, Manifest manifest, const std::filesystem::path& uo_dir) {
    State& state = launcher.state;
    const std::string_view mode = choose_mode(manifest, uo_dir, state);
    // An empty record counts as "full", so a state without a recorded mode that gets "full" again
    // removes nothing.
    const std::string_view recorded = state.patch_mode.empty() ? PATCH_MODE_FULL : std::string_view(state.patch_mode);
    if (mode != recorded) {
        // Names come from both lists, and before select_patch_set drops the verdata section.
        std::vector<std::string> names;
        for (const PatchFile& f : manifest.patch) names.push_back(f.path);
        if (manifest.verdata)
            for (const PatchFile& f : manifest.verdata->patch) names.push_back(f.path);
        // Beneath the data folder as the run opened it, never a link.
        if (auto client = platform::open_root_beneath(launcher.dir, "client")) remove_installed_files(*client, names);
        // These records describe the set just removed; kept, they would still list files that are
        // gone.
        state.files.clear();
        state.base_from.clear();
        state.patch_mode = std::string(mode);
    }
    // `mode` views one of the two constants, so moving the manifest does not invalidate it.
    return select_patch_set(std::move(manifest), mode);
}

Manifest choose_patch_mode(Launcher& launcher, Manifest manifest) {
    std::optional<std::filesystem::path> uo_dir;
    if (launcher.config.uo_dir) uo_dir = *launcher.config.uo_dir;
    const std::string_view mode = choose_mode(manifest, uo_dir, launcher.state);
    return select_patch_set(std::move(manifest), mode);
}

std::uint64_t remove_installed_files(const platform::BeneathRoot& client, const std::vector<std::string>& names) {
    std::set<std::string> members;
    for (const std::string& name : names) {
        members.insert(name);
        // For "art.mul" the set gains "artlegacymul.uop" as well.
        if (auto uop = uop_for_mul(name)) members.insert(*uop);
    }
    members.insert("verdata.mul");
    // Plain files by lower-cased name; a later entry with the same key wins.
    std::unordered_map<std::string, std::string> files;
    for (platform::FolderEntry& e : platform::folder_entries(client.fd.get()))
        if (e.is_regular) files.insert_or_assign(to_ascii_lower(lossy_utf8(e.name)), std::move(e.name));
    // Members that differ only in case find the same file: the second finds
    // nothing left and counts nothing.
    std::uint64_t removed = 0;
    for (const std::string& member : members) {
        // `files` holds only top-level entries, so a name with a folder part cannot match.
        if (member.find('/') != std::string::npos) continue;
        const auto found = files.find(to_ascii_lower(member));
        if (found == files.end()) continue;
        // unlink, never a recursive removal: only a plain file goes.
        if (platform::remove_at(client.fd.get(), found->second)) ++removed;
        // Dropped even if the removal failed: each file is tried once, and a failure is just not
        // counted.
        files.erase(found);
    }
    return removed;
}

}  // namespace tarvex
