#pragma once
// The decoded chunks downloaded for one rebuilt file, keyed by their hash.
// One map per file; the downloads insert into it, the assembly reads it after
// every download has ended.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvex {

struct ChunkMap {
    std::mutex mutex;
    std::unordered_map<std::string, std::vector<unsigned char>> chunks;
};

using ChunkMapHandle = std::shared_ptr<ChunkMap>;

inline ChunkMapHandle make_chunk_map() { return std::make_shared<ChunkMap>(); }

}  // namespace tarvex
