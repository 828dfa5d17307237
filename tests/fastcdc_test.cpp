#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "chunk/chunk_index.hpp"
#include "chunk/fastcdc.hpp"
#include "base/hex.hpp"
#include "support/pseudo_random.hpp"

using namespace tarvex;

namespace {

using Bytes = std::vector<unsigned char>;

using tarvex::testing::random_bytes;

// A straightforward reading of the algorithm, one byte at a time: the gear
// hash h = 2h + G[b] starts at the minimum size, the harder mask applies
// before the normal size and the easier one after it, and the search stops
// at the maximum size. The fast version keeps h doubled at even positions and
// tests it against doubled masks, which is the same test; its two-byte steps
// put the switch of masks and the end of the search on even positions.
struct Reference {
    std::uint64_t gear[256];

    Reference() {
        for (int b = 0; b < 256; ++b) {
            unsigned char msg[64];
            for (auto& c : msg) c = static_cast<unsigned char>(b);
            unsigned char md[16];
            unsigned int len = 0;
            EVP_Digest(msg, 64, md, &len, EVP_md5(), nullptr);
            std::uint64_t v = 0;
            for (int k = 0; k < 8; ++k) v = v << 8 | md[k];
            gear[b] = v;
        }
    }

    std::size_t cut(const unsigned char* d, std::size_t len) const {
        const std::size_t min = 256 * 1024, avg = 1024 * 1024, max = 4 * 1024 * 1024;
        if (len <= min) return len;
        const std::size_t limit = len > max ? max : len;
        const std::size_t normal = len < avg ? len : avg;
        std::uint64_t h = 0;
        for (std::size_t pos = min; pos < (limit & ~std::size_t{1}); ++pos) {
            h = (h << 1) + gear[d[pos]];
            const std::uint64_t mask = pos < (normal & ~std::size_t{1}) ? 0x0000D91767537000ULL : 0x0000D91707537000ULL;
            if ((h & mask) == 0) return pos;
        }
        return limit;
    }

    std::vector<std::size_t> cuts(const Bytes& data) const {
        std::vector<std::size_t> out;
        for (std::size_t off = 0; off < data.size();) {
            off += cut(data.data() + off, data.size() - off);
            out.push_back(off);
        }
        return out;
    }
};

std::vector<std::size_t> fast_cuts(const Bytes& data) {
    std::vector<std::size_t> out;
    for (std::size_t off = 0; off < data.size();) {
        off += fastcdc_cut(std::span(data).subspan(off));
        out.push_back(off);
    }
    return out;
}

void expect_sizes_in_range(const std::vector<std::size_t>& cuts) {
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const std::size_t len = cuts[k] - (k ? cuts[k - 1] : 0);
        EXPECT_GE(len, CHUNK_MIN_SIZE) << "chunk " << k;
        EXPECT_LE(len, CHUNK_MAX_SIZE) << "chunk " << k;
    }
}

}  // namespace

TEST(FastCdc, GearTables) {
    const GearTables& t = gear_tables();
    EXPECT_EQ(t.gear[0], 0x3B5D3C7D207E37DCULL);
    EXPECT_EQ(t.gear[1], 0x784D68BA91123086ULL);
    EXPECT_EQ(t.gear[255], 0xAABD2B2A451504E1ULL);
    EXPECT_EQ(t.gear_ls[0], 0x76BA78FA40FC6FB8ULL);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(t.gear_ls[b], t.gear[b] << 1);
    EXPECT_EQ(__builtin_popcountll(MASK_S), 21);
    EXPECT_EQ(__builtin_popcountll(MASK_L), 19);
}

TEST(FastCdc, ZeroFilledInputs) {
    const std::size_t KiB = 1024, MiB = 1024 * KiB;
    struct Case {
        std::size_t size;
        std::vector<std::size_t> chunks;
    };
    const Case cases[] = {
        {0, {}},
        {1, {1}},
        {256 * KiB, {256 * KiB}},
        {256 * KiB + 1, {256 * KiB + 1}},
        {3 * MiB + 1, {3 * MiB + 1}},
        {4 * MiB, {4 * MiB}},
        {4 * MiB + 100 * KiB, {4 * MiB, 100 * KiB}},
        {10 * MiB, {4 * MiB, 4 * MiB, 2 * MiB}},
    };
    for (const Case& c : cases) {
        const Bytes zeros(c.size, 0);
        std::vector<std::size_t> got;
        for (std::size_t off = 0; off < zeros.size();) {
            const std::size_t len = fastcdc_cut(std::span(zeros).subspan(off));
            got.push_back(len);
            off += len;
        }
        EXPECT_EQ(got, c.chunks) << "size " << c.size;
    }
}

TEST(FastCdc, TenMebibytesOfZerosIndexKeepsFirstOccurrence) {
    const Bytes zeros(10 * 1024 * 1024, 0);
    const ChunkIndex index = chunk_index(zeros);
    const std::string four = sha256_hex(std::span(zeros).first(4194304));
    const std::string two = sha256_hex(std::span(zeros).first(2097152));
    EXPECT_EQ(index, (ChunkIndex{{four, {0, 4194304}}, {two, {8388608, 2097152}}}));
    EXPECT_TRUE(chunk_index({}).empty());
    const Bytes small = random_bytes(200000, 7);
    EXPECT_EQ(chunk_index(small), (ChunkIndex{{sha256_hex(small), {0, 200000}}}));
}

TEST(FastCdc, RandomDataMatchesReference) {
    const Reference ref;
    // Random data cuts mostly by content; the runs of one repeated byte force
    // cuts at the maximum size; odd lengths below the normal size exercise the
    // ends of the two-byte steps.
    std::vector<Bytes> inputs;
    inputs.push_back(random_bytes(24 * 1024 * 1024 + 12345, 1));
    Bytes mixed = random_bytes(3 * 1024 * 1024, 2);
    mixed.insert(mixed.end(), 9 * 1024 * 1024 + 7, 0xAB);
    const Bytes tail = random_bytes(5 * 1024 * 1024 + 1, 3);
    mixed.insert(mixed.end(), tail.begin(), tail.end());
    inputs.push_back(std::move(mixed));
    for (std::size_t n : {262145u, 300001u, 777777u, 1048575u, 1048577u, 4194305u})
        for (std::uint64_t seed = 10; seed < 40; ++seed) inputs.push_back(random_bytes(n, seed * n));

    std::size_t content_cuts = 0;
    for (const Bytes& data : inputs) {
        const auto expected = ref.cuts(data);
        const auto got = fast_cuts(data);
        ASSERT_EQ(got, expected) << "input of " << data.size() << " bytes";
        expect_sizes_in_range(got);
        for (std::size_t k = 0; k + 1 < got.size(); ++k) {
            const std::size_t len = got[k] - (k ? got[k - 1] : 0);
            if (len != CHUNK_MAX_SIZE) ++content_cuts;
        }
    }
    EXPECT_GT(content_cuts, 20u);  // the comparison covered real content-defined cuts
}

TEST(FastCdc, IndexCoversTheDataInOrder) {
    const Bytes data = random_bytes(12 * 1024 * 1024, 99);
    const ChunkIndex index = chunk_index(data);
    const auto cuts = fast_cuts(data);
    ASSERT_EQ(index.size(), cuts.size());  // random chunks are all distinct
    std::size_t prev = 0;
    for (std::size_t end : cuts) {
        const auto chunk = std::span(data).subspan(prev, end - prev);
        const auto it = index.find(sha256_hex(chunk));
        ASSERT_NE(it, index.end());
        EXPECT_EQ(it->second, (ChunkLoc{prev, end - prev}));
        prev = end;
    }
}

TEST(FastCdc, CutPointsResynchroniseAfterAnEdit) {
    // An edit moves only the cuts near it: the chunks before it are unchanged
    // and, a few chunks later, the cuts are the old ones shifted by the edit.
    const Bytes data = random_bytes(32 * 1024 * 1024, 5);
    const auto before = fast_cuts(data);
    const std::size_t at = 13 * 1024 * 1024 + 333;
    Bytes edited = data;
    const Bytes insert = random_bytes(1000, 6);
    edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(at), insert.begin(), insert.end());
    const auto after = fast_cuts(edited);

    std::size_t same_before = 0, shifted_after = 0;
    for (std::size_t c : before)
        if (c <= at && std::find(after.begin(), after.end(), c) != after.end()) ++same_before;
    for (std::size_t c : before)
        if (c > at + CHUNK_MAX_SIZE * 2 && std::find(after.begin(), after.end(), c + insert.size()) != after.end())
            ++shifted_after;
    std::size_t old_before = 0, old_after = 0;
    for (std::size_t c : before) {
        if (c <= at) ++old_before;
        if (c > at + CHUNK_MAX_SIZE * 2) ++old_after;
    }
    EXPECT_EQ(same_before, old_before);
    EXPECT_EQ(shifted_after, old_after);
    EXPECT_GT(old_after, 3u);
}

TEST(FastCdc, IndexIsTheSameOnOneThreadOrMany) {
    // Repeated content: the first occurrence of each chunk must win however
    // the hashing is shared out.
    const Bytes a = random_bytes(7 * 1024 * 1024, 21);
    Bytes data = a;
    data.insert(data.end(), 9u << 20, 0);
    data.insert(data.end(), a.begin(), a.end());
    const ChunkIndex one = chunk_index(data, 1);
    for (std::size_t threads : {2u, 3u, 8u, 16u}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(chunk_index(data, threads), one);
    }
    EXPECT_LT(one.size(), fast_cuts(data).size());  // the repeats were indexed once
}
