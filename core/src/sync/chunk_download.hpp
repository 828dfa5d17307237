#pragma once
// Downloads the missing chunks of one file: up to six fetches at once, driven
// by one batch of the HTTP client on the calling thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chunk/chunk_map.hpp"
#include "base/error.hpp"
#include "lib/manifest.hpp"
#include "sync/progress.hpp"
#include "sync/sync_client.hpp"

namespace tarvex {

inline constexpr std::size_t CHUNK_CONCURRENCY = 6;

// The failure of a download stopped before its end (another file failed).
inline constexpr const char* DOWNLOAD_STOPPED = "parça indirmesi durduruldu";

// Compressed bytes received by every chunk fetch of one update run.
using DownloadCounter = std::shared_ptr<std::atomic<std::uint64_t>>;

inline DownloadCounter make_download_counter() { return std::make_shared<std::atomic<std::uint64_t>>(0); }

// Fetches every listed hash (in list order, at most CHUNK_CONCURRENCY at a time)
// into `map`, adding the compressed sizes to `counter` and reporting ("patch",
// label, min(counter, total), total) after each stored chunk. Every hash is
// fetched even after a failure; the first failure to end is returned.
// Bodies are decoded as they arrive and decoding stops past the chunk's
// length in the manifest, or past CHUNK_MAX_SIZE where that is larger or the
// length is not known ("parça açılamadı"): a hostile body must not fill
// memory. Retries and their pauses run inside the same loop.
//
// Each chunk's length (ChunkRef.n, 0 when not known) sizes its decode
// buffer; a shorter chunk is not refused, the hash decides.
//
// When `stop` is asked, the fetches in progress are dropped, none starts
// after it, and the call fails with DOWNLOAD_STOPPED (or a failure that came
// before).
Status download_chunks(const SyncClient& client, std::vector<ChunkRef> chunks, const ChunkMapHandle& map,
                       const DownloadCounter& counter, const ProgressFn& progress, const std::string& label,
                       std::uint64_t total, platform::HttpStop* stop = nullptr);

}  // namespace tarvex
