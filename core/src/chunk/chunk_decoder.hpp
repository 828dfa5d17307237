#pragma once
// Decodes one chunk's zstd body as it arrives, piece by piece, into a buffer
// sized once from the chunk's length in the manifest: no piece zero-fills
// fresh room and the finished bytes are handed on without a copy.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"

struct ZSTD_DCtx_s;

namespace tarvex {

struct ChunkDecoder {
    ZSTD_DCtx_s* zstd = nullptr;
    std::vector<unsigned char> decoded;  // decoded[0, filled) holds the output
    std::size_t filled = 0;
    std::size_t expected = 0;      // the manifest's length; 0 when not known
    std::size_t limit = 0;         // the most it decodes: that length, and never less than CHUNK_MAX_SIZE
    std::size_t frame_left = 0;    // 0: no frame open (ZSTD_decompressStream's hint)
    std::optional<Error> refused;  // the body itself is bad

    ChunkDecoder();
    ~ChunkDecoder();
    ChunkDecoder(const ChunkDecoder&) = delete;
    ChunkDecoder& operator=(const ChunkDecoder&) = delete;

    // Starts a new body; `length` (0: unknown) sizes the buffer and bounds
    // the decoding, as the largest chunk that the chunker cuts does too.
    void reset(std::size_t length);
    // Returns false, with `refused` set, when the body must not be read
    // further: not zstd, or decoding past the limit (a bomb).
    bool take(const unsigned char* data, std::size_t n);
    // Whether the body ended with its last frame complete.
    bool complete() const { return frame_left == 0; }
    std::span<const unsigned char> bytes() const { return {decoded.data(), filled}; }
    // The decoded bytes, moved out; the decoder must be reset before reuse.
    std::vector<unsigned char> release();
};

}  // namespace tarvex
