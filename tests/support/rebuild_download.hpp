#pragma once
// A whole rebuild of one file whose missing chunks come from the update
// server: the rebuild steps and the chunk download joined the simple way, for
// tests that check the two together.
#include <cstdint>
#include <filesystem>

#include "lib/manifest.hpp"
#include "lib/state.hpp"
#include "sync/progress.hpp"
#include "sync/rebuild_file.hpp"
#include "sync/sync_client.hpp"

namespace tarvex::testing {

Status rebuild_file(const SyncClient& client, const std::filesystem::path& client_dir, const PatchFile& file,
                    State& state, const DownloadCounter& counter, std::uint64_t total, const ProgressFn& progress);

}  // namespace tarvex::testing
