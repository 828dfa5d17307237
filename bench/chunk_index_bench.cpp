// chunk_index against OpenSSL SHA-256 on one core over the same 256 MiB of
// random bytes. The index hashes every chunk, so one-core SHA-256 is what a
// single pass would cost; the goal is a throughput of at least 0.9 of it.
// BM_IndexVsSha256 times both in each iteration and reports their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "chunk/chunk_index.hpp"
#include "base/hex.hpp"
#include "base/parallel.hpp"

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

double seconds(auto&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Sha256(benchmark::State& state) {
    const auto& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(tarvex::sha256_hex(d));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}

void BM_CutSearch(benchmark::State& state) {
    const auto& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(tarvex::chunk_cuts(d));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}

void BM_ChunkIndex(benchmark::State& state) {
    const auto& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(tarvex::chunk_index(d));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
    state.counters["threads"] = static_cast<double>(tarvex::hash_threads());
}

// Both over the same bytes in each iteration; ratio = index throughput /
// SHA-256 throughput (goal: >= 0.9).
void BM_IndexVsSha256(benchmark::State& state) {
    const auto& d = data();
    double sha = 0, index = 0;
    for (auto _ : state) {
        sha += seconds([&] { benchmark::DoNotOptimize(tarvex::sha256_hex(d)); });
        index += seconds([&] { benchmark::DoNotOptimize(tarvex::chunk_index(d)); });
        state.SetIterationTime(index);
    }
    state.counters["sha256_ms"] = sha / static_cast<double>(state.iterations()) * 1000;
    state.counters["index_ms"] = index / static_cast<double>(state.iterations()) * 1000;
    state.counters["ratio"] = sha / index;
}

}  // namespace

BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CutSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ChunkIndex)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_IndexVsSha256)->Unit(benchmark::kMillisecond)->Iterations(10);
