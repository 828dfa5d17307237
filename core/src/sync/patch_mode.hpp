#pragma once
// The patch set an installation gets ("full" or "verdata"), and keeping the
// client folder consistent when that choice changes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/manifest.hpp"
#include "platform/beneath.hpp"

namespace tarvex {

struct Launcher;

inline constexpr std::string_view PATCH_MODE_FULL = "full";
inline constexpr std::string_view PATCH_MODE_VERDATA = "verdata";

// `patch` becomes the verdata list when the mode is "verdata" and the manifest
// has one; `verdata` is absent in the result either way.
Manifest select_patch_set(Manifest manifest, std::string_view mode);

// Chooses the mode for `uo_dir`; a change removes the installed patch files of
// both sets and clears state.files and state.base_from. Never fails.
Manifest apply_patch_mode(Launcher& launcher, Manifest manifest, const std::filesystem::path& uo_dir);

// The same choice for the configured folder, changing nothing but the
// fingerprint cache.
Manifest choose_patch_mode(Launcher& launcher, Manifest manifest);

// Removes from the top level of the client folder (as the run opened it)
// every named file, the UOP file that supersedes it, and verdata.mul; names
// match without regard to ASCII case. Only plain files are removed. Never
// fails.
std::uint64_t remove_installed_files(const platform::BeneathRoot& client, const std::vector<std::string>& names);

}  // namespace tarvex
