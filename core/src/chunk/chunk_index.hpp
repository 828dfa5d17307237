#pragma once
// The chunks of a file's current content, by SHA-256, so that a rebuild can
// take every chunk it already holds from it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvex {

struct ChunkLoc {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool operator==(const ChunkLoc&) const = default;
};

// Chunk SHA-256 (lower-case hex) -> where it first occurs.
using ChunkIndex = std::unordered_map<std::string, ChunkLoc>;

// The chunks of `data` in order, as the update server's chunker cuts them.
std::vector<ChunkLoc> chunk_cuts(std::span<const unsigned char> data);

// Hashes the chunks on up to `threads` cores while the cut search runs.
ChunkIndex chunk_index(std::span<const unsigned char> data, std::size_t threads);
ChunkIndex chunk_index(std::span<const unsigned char> data);

}  // namespace tarvex
