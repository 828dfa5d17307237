// The chunk decoder: whatever length the manifest gives (right, too small,
// too large, unknown) and however the body is split into pieces, the decoded
// bytes are exactly the chunk's, and nothing past the largest chunk is held.
#include <gtest/gtest.h>
#include <zstd.h>

#include <string>
#include <vector>

#include "chunk/chunk_decoder.hpp"
#include "chunk/chunk_sizes.hpp"
#include "support/pseudo_random.hpp"

using namespace tarvex;

namespace {

std::string compress(const std::string& bytes, bool with_size = true) {
    ZSTD_CCtx* c = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, with_size ? 1 : 0);
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    if (with_size) {
        out.resize(ZSTD_compress2(c, out.data(), out.size(), bytes.data(), bytes.size()));
    } else {
        // A streamed frame carries no content size.
        ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
        ZSTD_outBuffer o{out.data(), out.size(), 0};
        while (ZSTD_compressStream2(c, &o, &in, ZSTD_e_end) != 0) {
        }
        out.resize(o.pos);
    }
    ZSTD_freeCCtx(c);
    return out;
}

// Feeds `body` in pieces of `piece` bytes; false when the decoder refused it.
bool feed(ChunkDecoder& d, const std::string& body, std::size_t piece) {
    for (std::size_t off = 0; off < body.size(); off += piece) {
        const std::size_t n = std::min(piece, body.size() - off);
        if (!d.take(reinterpret_cast<const unsigned char*>(body.data() + off), n)) return false;
    }
    return true;
}

std::string text(const std::vector<unsigned char>& v) { return {v.begin(), v.end()}; }

}  // namespace

TEST(ChunkDecoder, DecodesTheChunkWhateverLengthIsAnnounced) {
    const std::string chunk = tarvex::testing::pseudo_random(700000, 5);
    struct Case {
        const char* name;
        std::size_t length;
        bool frame_size;
        std::size_t piece;
    };
    const std::vector<Case> cases{
        {"exact length, large pieces", chunk.size(), true, 16384},
        {"exact length, one byte at a time", chunk.size(), true, 1},
        {"announced too small", 1000, true, 16384},
        {"announced too large", 3 * chunk.size(), true, 16384},
        {"unknown, frame gives the size", 0, true, 16384},
        {"unknown, frame without a size", 0, false, 16384},
        {"exact length, frame without a size", chunk.size(), false, 7},
    };
    ChunkDecoder d;  // reused across bodies, as a retry reuses it
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        d.reset(k.length);
        const std::string body = compress(chunk, k.frame_size);
        ASSERT_TRUE(feed(d, body, k.piece)) << d.refused->chain();
        EXPECT_TRUE(d.complete());
        const std::vector<unsigned char> out = d.release();
        EXPECT_EQ(out.size(), chunk.size());
        EXPECT_TRUE(text(out) == chunk);
        // No more room kept than a quarter over the chunk.
        EXPECT_LE(out.capacity(), chunk.size() + chunk.size() / 4 + 1);
    }
}

TEST(ChunkDecoder, TwoFramesInOneBodyAreOneChunk) {
    const std::string a = tarvex::testing::pseudo_random(300000, 1), b = tarvex::testing::pseudo_random(5000, 2);
    ChunkDecoder d;
    d.reset(a.size() + b.size());
    ASSERT_TRUE(feed(d, compress(a) + compress(b, false), 4096));
    EXPECT_TRUE(d.complete());
    EXPECT_EQ(text(d.release()), a + b);
}

TEST(ChunkDecoder, RefusesBadBodies) {
    const std::string chunk = tarvex::testing::pseudo_random(100000, 3);
    const std::string body = compress(chunk);
    ChunkDecoder d;
    // Not zstd.
    d.reset(chunk.size());
    EXPECT_FALSE(feed(d, "this is not a zstd frame at all", 8));
    ASSERT_TRUE(d.refused);
    EXPECT_EQ(d.refused->message, "parça açılamadı");
    EXPECT_TRUE(d.refused->cause);
    // Truncated: accepted piece by piece, but the frame stays open.
    d.reset(chunk.size());
    EXPECT_TRUE(feed(d, body.substr(0, body.size() / 2), 1000));
    EXPECT_FALSE(d.complete());
    // One byte past the largest chunk, whatever length was announced.
    for (std::size_t announced : {std::size_t{0}, std::size_t{1000}, CHUNK_MAX_SIZE}) {
        SCOPED_TRACE(announced);
        d.reset(announced);
        EXPECT_FALSE(feed(d, compress(std::string(CHUNK_MAX_SIZE + 1, '\0'), false), 65536));
        ASSERT_TRUE(d.refused);
        EXPECT_EQ(d.refused->message, "parça açılamadı");
        EXPECT_LE(d.decoded.size(), CHUNK_MAX_SIZE + 1);
    }
    // And the decoder is sound again after a reset.
    d.reset(chunk.size());
    ASSERT_TRUE(feed(d, body, 500));
    EXPECT_EQ(text(d.release()), chunk);
}

// The manifest's length bounds the decoding where it is above the largest
// chunk that the chunker cuts: such a chunk decodes, one byte more does not,
// and no more than that is ever held.
TEST(ChunkDecoder, ALongerChunkDecodesUpToItsNamedLength) {
    const std::size_t n = CHUNK_MAX_SIZE + 300000;
    const std::string chunk = tarvex::testing::pseudo_random(n, 9);
    ChunkDecoder d;
    for (bool frame_size : {true, false}) {
        SCOPED_TRACE(frame_size);
        d.reset(n);
        ASSERT_TRUE(feed(d, compress(chunk, frame_size), 65536)) << d.refused->chain();
        EXPECT_TRUE(d.complete());
        EXPECT_TRUE(text(d.release()) == chunk);
    }
    d.reset(n);
    EXPECT_FALSE(feed(d, compress(std::string(n + 1, '\0'), false), 65536));
    ASSERT_TRUE(d.refused);
    EXPECT_EQ(d.refused->message, "parça açılamadı");
    EXPECT_LE(d.decoded.size(), n + 1);
    d.reset(n);
    EXPECT_FALSE(feed(d, compress(std::string(64u << 20, '\0'), false), 65536));
    EXPECT_LE(d.decoded.size(), n + 1);
}
