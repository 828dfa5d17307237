#include "chunk/chunk_decoder.hpp"

#include <fmt/format.h>
#include <zstd.h>

#include <algorithm>

#include "chunk/chunk_sizes.hpp"

namespace tarvex {

namespace {

const char* const UNDECODABLE = "parça açılamadı";

}  // namespace

ChunkDecoder::ChunkDecoder() : zstd(ZSTD_createDCtx()) {
    if (!zstd) fatal("zstd açıcısı kurulamadı");
}

ChunkDecoder::~ChunkDecoder() { ZSTD_freeDCtx(zstd); }

void ChunkDecoder::reset(std::size_t length) {
    ZSTD_DCtx_reset(zstd, ZSTD_reset_session_only);
    filled = 0;
    frame_left = 0;
    refused.reset();
    // The manifest names each chunk's length, and the hash decides whether
    // the bytes are right; a chunk longer than the chunker cuts is taken up
    // to the length named. Anything past the limit is a bomb.
    limit = std::max(length, CHUNK_MAX_SIZE);
    // Room is made up front only up to the largest chunk that the chunker
    // cuts; a longer one grows as its bytes arrive, never on a length alone.
    expected = std::min(length, CHUNK_MAX_SIZE);
    // One byte more than the expected length, so that a body of exactly that
    // length ends with room left and needs no second look at a full buffer.
    // The zero-fill happens once, here; a retry reuses the buffer.
    const std::size_t room = expected != 0 ? expected + 1 : 0;
    if (decoded.size() != room) decoded.resize(room);
}

bool ChunkDecoder::take(const unsigned char* data, std::size_t n) {
    if (n == 0) return true;
    if (filled == 0 && frame_left == 0 && decoded.empty()) {
        // No length from the manifest: the frame may say how large it is.
        const auto size = ZSTD_getFrameContentSize(data, n);
        if (size != ZSTD_CONTENTSIZE_ERROR && size != ZSTD_CONTENTSIZE_UNKNOWN && size <= CHUNK_MAX_SIZE)
            decoded.resize(static_cast<std::size_t>(size) + 1);
    }
    ZSTD_inBuffer in{data, n, 0};
    for (;;) {
        if (filled == decoded.size()) {
            // The chunk is longer than announced (the hash alone decides
            // whether it is right): grow, never past one byte over the limit,
            // which is enough room to tell that a body is too large.
            const std::size_t most = limit + 1;
            const std::size_t grown =
                std::min(most, std::max(decoded.size() * 2, decoded.size() + ZSTD_DStreamOutSize()));
            decoded.resize(grown);
        }
        ZSTD_outBuffer out{decoded.data(), decoded.size(), filled};
        const std::size_t ret = ZSTD_decompressStream(zstd, &out, &in);
        filled = out.pos;
        if (ZSTD_isError(ret)) {
            refused = Error(UNDECODABLE, Error(ZSTD_getErrorName(ret)));
            return false;
        }
        frame_left = ret;
        if (filled > limit) {
            refused = Error(UNDECODABLE, Error(fmt::format("decoded chunk exceeds {} bytes", limit)));
            return false;
        }
        // Done with this piece once it is consumed and flushed; a finished
        // frame (ret 0) must not be asked again, that would open a new one.
        if (in.pos == in.size && (out.pos < out.size || ret == 0)) return true;
    }
}

std::vector<unsigned char> ChunkDecoder::release() {
    decoded.resize(filled);  // shrinks the size only: no copy
    // A length far above the real one would hold memory for nothing while
    // the chunk waits for its file's assembly.
    if (decoded.capacity() - decoded.size() > decoded.size() / 4) decoded.shrink_to_fit();
    filled = 0;
    return std::move(decoded);
}

}  // namespace tarvex
