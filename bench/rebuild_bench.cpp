// rebuild_file of a 256 MiB file entirely from its own chunks, against one
// pass that reads, hashes and writes the same bytes (what cp and sha256sum
// of the file do together). The goal is at most twice that pass's time, and
// a peak memory of at most 1.2 x (file size + downloaded bytes).
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chunk/fastcdc.hpp"
#include "base/hex.hpp"
#include "sync/rebuild_file.hpp"
#include "support/pseudo_random.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;
using namespace tarvex;
using namespace tarvex::testing;

namespace {

constexpr std::size_t SIZE = 256u << 20;

// The file on disk and its description, shared by both benchmarks. tmp must stay declared before
// dir, which is initialized from it.
struct Fixture {
    TempFolder tmp{"tarvex-bench"};
    fs::path dir = tmp.path;
    PatchFile file;

    Fixture() {
        // Local to the constructor, so these 256 MiB are freed before any peak is measured.
        const std::vector<unsigned char> data = random_bytes(SIZE, 777);
        write_file(dir / "big.mul", data);
        file = PatchFile{"big.mul", SIZE, sha256_hex(data), {}};
        // The chunks cover the file without gaps or overlap: each starts where the last one ended.
        // The loop ends only if every cut is at least one byte long.
        for (std::size_t off = 0; off < data.size();) {
            const std::size_t len = fastcdc_cut(std::span(data).subspan(off));
            // The third value is the compressed size, which is set to the plain length because no
            // chunk is downloaded here.
            file.chunks.push_back({sha256_hex(std::span(data).subspan(off, len)), len, len});
            off += len;
        }
    }
};

// Built on the first call, which both benchmarks make before their timed loop, so creating the
// file is not measured.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// A rebuild that misses a local chunk asks for its hash and fails here, so the benchmark stops
// with an error. An empty request succeeds.
const FetchChunks no_downloads = [](std::vector<std::string> hashes, const ChunkMapHandle&) -> Status {
    if (!hashes.empty()) return fail("unexpected download");
    return {};
};

// Peak resident memory since the last reset, in bytes (Linux).
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }
// The kernel gives the value in kB: for "VmHWM: 300000 kB", stoull skips the blanks, stops after
// the digits, and the result is 307,200,000. Returns 0 if the line is absent.
std::uint64_t peak_bytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

void BM_RebuildFromLocalChunks(benchmark::State& state) {
    Fixture& f = fixture();
    State st;
    std::uint64_t peak = 0;
    for (auto _ : state) {
        // Without the reset, the mark would still include the fixture's data or an earlier run.
        reset_peak();
        if (auto got = rebuild_file(no_downloads, f.dir, f.file, st); !got) {
            state.SkipWithError(got.error().message.c_str());
            return;
        }
        peak = std::max(peak, peak_bytes());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SIZE));
    // The peak is that of the whole process, the highest over all iterations: 320 MiB gives a
    // ratio of 1.25.
    state.counters["peak_MiB"] = double(peak) / double(1 << 20);
    state.counters["peak_ratio"] = double(peak) / double(SIZE);  // nothing downloaded
}

void BM_ReadHashWriteOnce(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<unsigned char> buf(1 << 20);
    for (auto _ : state) {
        std::error_code ec;
        // Each pass then creates a new file; the error code overload lets the first pass find
        // nothing to remove.
        fs::remove(f.dir / "copy.mul", ec);
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen((f.dir / "big.mul").c_str(), "rb"), &std::fclose);
        // Closed at the end of the iteration, so flushing the last buffered bytes is timed too.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen((f.dir / "copy.mul").c_str(), "wb"),
                                                            &std::fclose);
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
        // 256 rounds of 1 MiB; hashing and writing share the buffer, so each byte is read once.
        for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0;) {
            EVP_DigestUpdate(ctx, buf.data(), n);
            std::fwrite(buf.data(), 1, n, out.get());
        }
        unsigned char md[32];
        EVP_DigestFinal_ex(ctx, md, nullptr);
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(md);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SIZE));
}

}  // namespace

// Registered first, so the plain pass reads big.mul before any rebuild has touched it.
BENCHMARK(BM_ReadHashWriteOnce)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_RebuildFromLocalChunks)->Unit(benchmark::kMillisecond)->MinTime(3.0);
