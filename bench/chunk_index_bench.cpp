// chunk_index against plain SHA-256 over the same 256 MiB of random bytes.
// The index hashes every chunk, so SHA-256 alone is its ceiling; the goal is
// a throughput of at least 0.6 of it.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "chunk/chunk_index.hpp"
#include "base/hex.hpp"

namespace {

constexpr std::size_t SIZE = 256u << 20;

const std::vector<unsigned char>& data() {
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> out(SIZE);
        std::uint64_t x = 12345;
        for (std::size_t i = 0; i < SIZE; i += 8) {  // splitmix64
            x += 0x9E3779B97F4A7C15ULL;
            std::uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            z ^= z >> 31;
            for (int k = 0; k < 8; ++k) out[i + k] = static_cast<unsigned char>(z >> (8 * k));
        }
        return out;
    }();
    return bytes;
}

void BM_Sha256(benchmark::State& state) {
    const auto& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(tarvex::sha256_hex(d));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}

void BM_ChunkIndex(benchmark::State& state) {
    const auto& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(tarvex::chunk_index(d));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}

}  // namespace

BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ChunkIndex)->Unit(benchmark::kMillisecond)->MinTime(2.0);
