#pragma once
// Fills the client folder from the player's Ultima Online folder: every file,
// sub-folders included, placed as a hard link where the file system allows it,
// else as a copy. The player's folder is only ever read.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "lib/manifest.hpp"
#include "platform/beneath.hpp"
#include "platform/link_or_copy.hpp"
#include "sync/progress.hpp"

namespace tarvex {

inline constexpr std::uint8_t BASE_COPY_NOTHING_PLACED = 255;

struct BaseCopyStats {
    std::uint64_t linked = 0;
    std::uint64_t copied = 0;
    std::uint64_t skipped = 0;                       // target already there with the same size
    std::uint64_t bytes = 0;                         // linked and copied files
    std::uint8_t method = BASE_COPY_NOTHING_PLACED;  // how the first file was placed: 1 link, 2 copy
    bool operator==(const BaseCopyStats&) const = default;
};

// Lower-cased paths of the patch files already in the client folder with their manifest size.
std::set<std::string> present_patch_files(const platform::BeneathRoot& client, const std::vector<PatchFile>& patch);

// Names that are never copied (desktop.ini, .ds_store, thumbs.db, the top-level
// logs folder, web pages); `rel` is '/'-separated.
bool is_ignored_base_file(std::string_view rel);

// Replaces `target` (never a folder) by a link to `source`, or a copy of it.
Result<platform::Placement> copy_base_file(const std::filesystem::path& source, const platform::BeneathEntry& target);

// Runs once, right before the copy places its first file (not when every
// file is already there); its error ends the copy before anything is placed.
using BeforePlacing = std::function<Status()>;

// Into the client folder as the run opened it. Blocking; reports ("base",
// name, i, n) before each file and ("base", "", n, n) at the end. Errors
// carry the system's text.
Result<BaseCopyStats> copy_base_files(std::filesystem::path uo_dir, const platform::BeneathRoot& client,
                                      Manifest manifest, ProgressFn progress, BeforePlacing before_placing = {});

}  // namespace tarvex
