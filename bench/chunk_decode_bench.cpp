// Decoding chunk bodies as curl hands them over (16 KiB pieces) with the
// launcher's decoder, against one ZSTD_decompress of each whole body into a
// buffer of the right size (what `zstd -d` does in memory, the floor). Both
// in each iteration over the same 64 chunks of 1 MiB; ratio = decoder time /
// floor time.
#include <benchmark/benchmark.h>
#include <zstd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "chunk/chunk_decoder.hpp"

namespace {

constexpr std::size_t CHUNK = 1 << 20;
constexpr std::size_t PIECE = 16384;  // CURL_MAX_WRITE_SIZE

struct Bodies {
    std::vector<std::string> z;
    Bodies() {
        std::mt19937_64 rng(9);
        for (int i = 0; i < 64; ++i) {
            std::string raw(CHUNK, '\0');
            for (auto& c : raw) c = static_cast<char>(rng() & 0x3F);  // compressible like game data
            std::string out(ZSTD_compressBound(raw.size()), '\0');
            out.resize(ZSTD_compress(out.data(), out.size(), raw.data(), raw.size(), 3));
            z.push_back(std::move(out));
        }
    }
};

const Bodies& bodies() {
    static const Bodies b;
    return b;
}

double seconds(auto&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void decode_all(tarvex::ChunkDecoder& d) {
    for (const std::string& body : bodies().z) {
        d.reset(CHUNK);
        for (std::size_t off = 0; off < body.size(); off += PIECE)
            d.take(reinterpret_cast<const unsigned char*>(body.data() + off), std::min(PIECE, body.size() - off));
        benchmark::DoNotOptimize(d.release());
    }
}

void floor_all() {
    for (const std::string& body : bodies().z) {
        std::vector<unsigned char> out(CHUNK);
        benchmark::DoNotOptimize(ZSTD_decompress(out.data(), out.size(), body.data(), body.size()));
        benchmark::DoNotOptimize(out);
    }
}

void BM_DecoderVsOneShot(benchmark::State& state) {
    tarvex::ChunkDecoder d;
    double dec = 0, flo = 0;
    for (auto _ : state) {
        flo += seconds(floor_all);
        dec += seconds([&] { decode_all(d); });
        state.SetIterationTime(dec);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["decoder_ms"] = dec / n * 1000;
    state.counters["one_shot_ms"] = flo / n * 1000;
    state.counters["ratio"] = dec / flo;
}

}  // namespace

BENCHMARK(BM_DecoderVsOneShot)->Unit(benchmark::kMillisecond)->Iterations(20);
