// Decoding a manifest of a full client: one pass over the body, each text
// copied once.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "lib/manifest.hpp"
#include "lib/state.hpp"

namespace {

// `files` patch files of `chunks` chunks each, pretty-printed like a server would.
std::string make_manifest(int files, int chunks) {
    // The head leaves the patch array open; the loop below fills it and the tail closes it.
    std::string s = R"({
  "schema": 1, "generated": "2026-12-01T10:00:00Z", "channel": "live",
  "shard": {"name": "Tarvex", "host": "oyun.tarvex.com", "port": 2593, "client_version": "7.0.95.0"},
  "classicuo": {"version": "1.1.0.0", "platforms": {"win-x64": {"url": "cuo.zip", "sha256": "ab", "size": 1}}},
  "base": {"required": []},
  "patch": [)";
    for (int f = 0; f < files; ++f) {
        // The comma goes before every entry but the first, since JSON allows no trailing one. The
        // hash is the file number as 64 hex digits: file 26 gives 62 zeros and "1a". With 50
        // chunks the size is 52428800, the sum of the chunk lengths.
        s +=
            fmt::format("{}\n    {{\"path\": \"data/file{}.mul\", \"size\": {}, \"sha256\": \"{:064x}\", \"chunks\": [",
                        f ? "," : "", f, chunks * 1048576, f);
        // Numbering runs on across files, so no two chunks share a hash: with 50 chunks a file,
        // chunk 3 of file 2 is 103, hex 67.
        for (int c = 0; c < chunks; ++c)
            s += fmt::format("{}\n      {{\"h\": \"{:064x}\", \"n\": 1048576, \"z\": 524288}}", c ? "," : "",
                             f * chunks + c);
        s += "\n    ]}";
    }
    s += "\n  ]\n}";
    return s;
}

void BM_ManifestFromJson(benchmark::State& state) {
    // Built before the loop, so formatting the text is not timed.
    const std::string body = make_manifest(static_cast<int>(state.range(0)), 50);
    for (auto _ : state) {
        auto m = tarvex::Manifest::from_json(body);
        if (!m) state.SkipWithError(m.error().message.c_str());
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["chunks"] = static_cast<double>(state.range(0) * 50);
}
// 20 files make 1,000 chunks and 2,000 files make 100,000, which shows how the time grows.
BENCHMARK(BM_ManifestFromJson)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_StateRoundTrip(benchmark::State& state) {
    tarvex::State st;
    for (int i = 0; i < 5000; ++i) st.files[fmt::format("data/file{}.mul", i)] = fmt::format("{:064x}", i);
    for (auto _ : state) {
        // One iteration covers both writing and parsing the 5,000 entries.
        auto back = tarvex::State::from_json(st.to_json());
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_StateRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
