/*
 * Joins the rebuild of a file to the chunk download by passing the download in as a callback. The
 * callback holds references to this call's arguments, so it is valid only until the call returns.
 */
#include "support/rebuild_download.hpp"

#include <string>
#include <utility>
#include <vector>

#include "sync/chunk_download.hpp"

namespace tarvex::testing {

Status rebuild_file(const SyncClient& client, const std::filesystem::path& client_dir, const PatchFile& file,
                    State& state, const DownloadCounter& counter, std::uint64_t total, const ProgressFn& progress) {
    const FetchChunks fetch = [&](std::vector<std::string> hashes, const ChunkMapHandle& map) {
        return download_chunks(client, with_lengths(std::move(hashes), file), map, counter, progress, file.path, total);
    };
    return tarvex::rebuild_file(fetch, client_dir, file, state);
}

}  // namespace tarvex::testing
