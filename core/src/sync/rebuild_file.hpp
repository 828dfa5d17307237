#pragma once
// Rebuilds one patch file: every chunk that its current copy holds is taken
// from there, the rest is downloaded; the new content is written beside the
// target, checked against the manifest's digest and only then moved in place.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sync/chunk_download.hpp"
#include "chunk/chunk_map.hpp"
#include "base/error.hpp"
#include "lib/manifest.hpp"
#include "lib/state.hpp"
#include "base/progress.hpp"
#include "sync/sync_client.hpp"

namespace tarvex {

// Brings the listed chunk hashes into the map, or returns the first failure.
using FetchChunks = std::function<Status(std::vector<std::string> hashes, const ChunkMapHandle& map)>;

// The temporary file beside `target`: its extension X becomes X.part, a name
// without one gains ".tmp.part".
std::filesystem::path part_path(const std::filesystem::path& target);

// On success the target holds the manifest's content and state.files maps
// file.path to file.sha256.
Status rebuild_file(const FetchChunks& fetch, const std::filesystem::path& client_dir, const PatchFile& file,
                    State& state);

// The update run's form: missing chunks come from the update server.
inline Status rebuild_file(const SyncClient& client, const std::filesystem::path& client_dir, const PatchFile& file,
                           State& state, const DownloadCounter& counter, std::uint64_t total,
                           const ProgressFn& progress) {
    const FetchChunks fetch = [&](std::vector<std::string> hashes, const ChunkMapHandle& map) {
        return download_chunks(client, std::move(hashes), map, counter, progress, file.path, total);
    };
    return rebuild_file(fetch, client_dir, file, state);
}

}  // namespace tarvex
