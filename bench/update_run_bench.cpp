// First install of a synthetic 1 GiB Ultima Online folder with 200 MiB of
// patch files from a local fixture server, against the sum of what the same
// work costs with standard tools: `cp -al` of the folder, `curl --parallel
// --parallel-max 6` of the chunk files and `zstd -d` of them.
#include <cstdlib>
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zstd.h>

#include "chunk/chunk_path.hpp"
#include "chunk/fastcdc.hpp"
#include "base/hex.hpp"
#include "lib/launcher.hpp"
#include "lib/uo_check.hpp"
#include "sync/update_run.hpp"
#include "support/pseudo_random.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace tarvex;
using namespace tarvex::testing;

namespace {

// Builds one shared set of game files, patch chunks and a local server, then times two ways of
// turning them into an installed folder. fixture() does the building on first use: game files,
// then chunks, zip and manifest under root, then a server on that same root. BM_ToolsBaseline
// hands curl the chunk_paths that publish() collected, while BM_FirstInstall gives run_update just
// the game folder and base_url. Both measure by hand with seconds_since, so the cleaning before a
// round isn't counted, and both divide their sums by the number of rounds.
constexpr std::size_t MiB = 1 << 20;
constexpr int UO_FILES = 32;  // 32 x 32 MiB = 1 GiB
constexpr std::size_t UO_FILE_SIZE = 32 * MiB;
constexpr int PATCH_FILES = 4;  // 4 x 50 MiB = 200 MiB
constexpr std::size_t PATCH_FILE_SIZE = 50 * MiB;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int run(const std::string& cmd) { return std::system(cmd.c_str()); }

// Members are initialised in this order, so tmp must stay first: dir is taken from it, and uo and
// root from dir. The destructor body runs before tmp is destroyed, so the server has ended by
// then.
struct Fixture {
    TempFolder tmp{"tarvex-bench"};
    fs::path dir = tmp.path, uo = dir / "uo", root = dir / "root";
    std::vector<std::string> chunk_paths;
    std::string base_url;
    // Stays -1 until start_server() forks.
    pid_t server = -1;

    Fixture() {
        for (auto name : REQUIRED_UO_FILES) write_file(uo / name, game_data(64 * 1024, 7));
        // Generated once and copied for each file, since only one byte has to change.
        const std::string block = game_data(UO_FILE_SIZE, 1);
        for (int i = 0; i < UO_FILES; ++i) {
            std::string data = block;
            // i runs from 0 to 31, so no two of the data files have the same content.
            data[0] = static_cast<char>(i);
            write_file(uo / fmt::format("data{:02}.mul", i), data);
        }
        // The server is started on root, so root is filled first.
        publish();
        start_server();
    }

    ~Fixture() {
        // The test matters: kill() with -1 would signal every process the user may signal.
        // waitpid() then reaps the child.
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
    }

    // Cuts each patch file into chunks, stores them compressed by the hash of their raw bytes, and
    // describes them in the manifest. In a chunk entry n is the raw length and z the compressed
    // one.
    void publish() {
        json patch = json::array();
        for (int f = 0; f < PATCH_FILES; ++f) {
            const std::string data = game_data(PATCH_FILE_SIZE, 1000 + f);
            const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
            json chunks = json::array();
            std::size_t off = 0;
            while (off < data.size()) {
                // Gives the length of the chunk that starts at off. The loop relies on it being at
                // least 1 and no more than what is left.
                const std::size_t n = fastcdc_cut({bytes + off, data.size() - off});
                const std::string h = sha256_hex(std::span(bytes + off, n));
                // Sized for the worst case first, then cut down to the length that ZSTD_compress
                // returns.
                std::string z(ZSTD_compressBound(n), '\0');
                z.resize(ZSTD_compress(z.data(), z.size(), bytes + off, n, 3));
                const std::string rel = chunk_path(h);
                // A chunk that occurs twice is stored and put on curl's list once, but is still
                // entered in the manifest at each place it occurs.
                if (!fs::exists(root / rel)) {
                    write_file(root / rel, z);
                    chunk_paths.push_back(rel);
                }
                chunks.push_back({{"h", h}, {"n", n}, {"z", z.size()}});
                off += n;
            }
            patch.push_back({{"path", fmt::format("patch{}.mul", f)},
                             {"size", data.size()},
                             {"sha256", sha256_hex(data)},
                             {"chunks", chunks}});
        }
        const fs::path zip_path = root / "classicuo" / "ClassicUO.zip";
        fs::create_directories(zip_path.parent_path());
        int err = 0;
        zip_t* za = zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        // libzip doesn't copy this buffer and reads it only in zip_close(), so it must outlive
        // that call.
        static const std::string exe = "bench ClassicUO";
        zip_file_add(za, "ClassicUO.exe", zip_source_buffer(za, exe.data(), exe.size(), 0), 0);
        zip_close(za);
        // The archive is on disk only after zip_close(), and the manifest needs the digest and
        // size of the finished file.
        std::ifstream in(zip_path, std::ios::binary);
        const std::string zip_bytes{std::istreambuf_iterator<char>(in), {}};
        const json manifest = {
            {"schema", 1},
            {"generated", "bench-1"},
            {"channel", "live"},
            {"shard",
             {{"name", "Tarvex"},
              {"host", "127.0.0.1"},
              {"port", 2593},
              {"client_version", "7.0.15.1"},
              {"encryption", 0}}},
            {"classicuo",
             {{"version", "1.0.0"},
              {"platforms",
               {{"win-x64",
                 {{"url", "classicuo/ClassicUO.zip"},
                  {"sha256", sha256_hex(zip_bytes)},
                  {"size", zip_bytes.size()}}}}}}},
            {"base", {{"required", json::array()}, {"clone_globs", json::array()}, {"fingerprint", json::array()}}},
            {"patch", patch},
        };
        write_file(root / "live" / "manifest.json", manifest.dump(2));
    }

    void start_server() {
        const fs::path script =
            fs::path(__FILE__).parent_path().parent_path() / "tests" / "fixtures" / "update_server.py";
        // out carries the server's standard output to us, in is its standard input.
        int out[2], in[2];
        if (::pipe(out) != 0 || ::pipe(in) != 0) std::abort();
        server = ::fork();
        if (server == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::execlp("python3", "python3", script.c_str(), "serve", root.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // Our end of its stdin stays open for the server's lifetime.
        FILE* f = ::fdopen(out[0], "r");
        int port = 0;
        if (std::fscanf(f, "PORT %d", &port) != 1) std::abort();
        base_url = fmt::format("http://127.0.0.1:{}", port);
    }
};

Fixture& fixture() {
    // Built by whichever benchmark runs first, before its timed rounds, and shared by both.
    static Fixture f;
    return f;
}

void BM_FirstInstall(benchmark::State& state) {
    Fixture& fx = fixture();
    double before_patch = 0, patch = 0;
    for (auto _ : state) {
        const fs::path data = fx.dir / "data";
        std::error_code ec;
        // Without this, the second round would find the files of the first and no longer be a
        // first install.
        fs::remove_all(data, ec);
        fs::create_directories(data);
        Launcher launcher;
        launcher.paths.root = data;
        if (!launcher.open_dir()) std::abort();
        launcher.config.uo_dir = fx.uo.string();
        launcher.config.base_url = fx.base_url;
        // Opening and configuring the launcher stay outside the measured time.
        const auto t0 = std::chrono::steady_clock::now();
        // -1 means that no "patch" progress has come yet, so only the first such report sets the
        // time.
        double first_patch = -1, ready = 0;
        auto result = tarvex::run_update(launcher, [&](Progress p) {
            if (p.phase == "patch" && first_patch < 0) first_patch = seconds_since(t0);
            if (p.phase == "ready") ready = seconds_since(t0);
        });
        state.SetIterationTime(seconds_since(t0));
        before_patch += first_patch;
        patch += ready - first_patch;
        if (!result) {
            state.SkipWithError(result.error().chain().c_str());
            break;
        }
    }
    const double n = static_cast<double>(state.iterations());
    // Seconds summed over the rounds become mean milliseconds: 1.5 s over 3 rounds gives 500.
    state.counters["until_patch_ms"] = before_patch / n * 1000;
    state.counters["patch_ms"] = patch / n * 1000;
}

void BM_ToolsBaseline(benchmark::State& state) {
    Fixture& fx = fixture();
    // A curl config file with one url and output pair per chunk, which keeps the relative paths
    // below dl. It is the same for each round, so it is written once.
    const fs::path list = fx.dir / "curl.txt";
    {
        std::ofstream out(list);
        for (const std::string& rel : fx.chunk_paths)
            out << "url = \"" << fx.base_url << "/" << rel << "\"\noutput = \"" << (fx.dir / "dl" / rel).string()
                << "\"\n";
    }
    double cp = 0, curl = 0, zstd = 0;
    for (auto _ : state) {
        std::error_code ec;
        // The old copy has to go: cp into an existing folder would put the tree inside it instead
        // of in its place.
        fs::remove_all(fx.dir / "cp", ec);
        fs::remove_all(fx.dir / "dl", ec);
        fs::remove_all(fx.dir / "out", ec);
        fs::create_directories(fx.dir / "out");
        auto t0 = std::chrono::steady_clock::now();
        run(fmt::format("cp -al '{}' '{}'", fx.uo.string(), (fx.dir / "cp").string()));
        const double t_cp = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        run(fmt::format("curl -s --no-progress-meter --create-dirs --parallel --parallel-max 6 -K '{}'",
                        list.string()));
        const double t_curl = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        run(fmt::format("cd '{}' && find . -name '*.zst' -print0 | xargs -0 zstd -d -q -f --output-dir-flat '{}'",
                        (fx.dir / "dl").string(), (fx.dir / "out").string()));
        const double t_zstd = seconds_since(t0);
        // The three tools run one after another, so their sum stands against the whole of
        // run_update.
        state.SetIterationTime(t_cp + t_curl + t_zstd);
        cp += t_cp;
        curl += t_curl;
        zstd += t_zstd;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cp_al_ms"] = cp / n * 1000;
    state.counters["curl_ms"] = curl / n * 1000;
    state.counters["zstd_d_ms"] = zstd / n * 1000;
}

}  // namespace

// UseManualTime makes the value given to SetIterationTime count, and the fixed 3 rounds keep the
// library from choosing a number itself.
BENCHMARK(BM_ToolsBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstInstall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
