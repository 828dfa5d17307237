#include "chunk/chunk_index.hpp"

#include "chunk/fastcdc.hpp"
#include "base/hex.hpp"

namespace tarvex {

ChunkIndex chunk_index(std::span<const unsigned char> data) {
    ChunkIndex index;
    std::size_t offset = 0;
    while (offset < data.size()) {
        const auto rest = data.subspan(offset);
        const std::size_t len = fastcdc_cut(rest);
        // emplace keeps the earlier entry: the first occurrence wins.
        index.emplace(sha256_hex(rest.first(len)), ChunkLoc{offset, len});
        offset += len;
    }
    return index;
}

}  // namespace tarvex
