#pragma once
// Whether an Ultima Online folder holds every file that the alternative
// ("verdata") patch set needs, with the given size and SHA-256.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lib/manifest.hpp"
#include "lib/state.hpp"

namespace tarvex {

// Hashes through `cache` (keyed by full path, tested by size and whole-second
// mtime); new digests are stored before the comparison. Never fails: any
// missing or unreadable file gives false.
bool verdata_requirements_met(const std::filesystem::path& uo_dir, const std::vector<FileFp>& requires_,
                              std::map<std::string, FpCacheEntry>& cache);

}  // namespace tarvex
