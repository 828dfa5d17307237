// The launcher against the bare tools that do the same work, on the same
// bytes, served by nginx on 127.0.0.1, in one run. Each benchmark times the
// launcher and its floor in the same iteration and reports the ratio
// launcher time / floor time (lower is better) with both times:
//
// - BM_DeltaUpdate: 1 GiB of patch files in four files, a release with
//   1.12% new bytes in clustered regions. Floor: curl --parallel-max 6 of the
//   missing chunk files, zstd -d of them, cp of each changed file's old copy,
//   openssl dgst -sha256 of each result, sync. Goal: ratio <= 1.3.
// - BM_FreshInstall: the same 1 GiB with nothing local. Floor: curl of every
//   chunk, zstd -d, openssl dgst -sha256. Goal: ratio <= 1.1.
// - BM_SmallFiles: 10,000 patch files of 2-8 KB, first install. Goal: at
//   least 1,000 files per second (files_per_s); the floor is the same tools.
// - BM_RepairCheck: the repair's check of the 1 GiB against openssl dgst
//   -sha256 of the same files. Goal: speedup (floor / launcher) >= 1.5.
// - BM_StatusIndex: the plan over four unrecorded 256 MiB files (what
//   `--cli status` does) against openssl dgst -sha256 of them (one core).
//
// Peak memory (goal: at most 1.2 x (largest rebuilt file + its downloaded
// bytes)): BM_PeakMemory runs `tarvex-launcher --cli update` as a process of
// its own and takes its peak resident size; the in-process peak_ratio of the
// other runs is only what the run added to this process's resident size.
// Needs nginx, curl, zstd and openssl on the PATH (scripts/setup.sh).
#include <cstdlib>
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zstd.h>

#include "chunk/chunk_index.hpp"
#include "chunk/chunk_path.hpp"
#include "base/hex.hpp"
#include "lib/launcher.hpp"
#include "lib/uo_check.hpp"
#include "base/parallel.hpp"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include "sync/update_plan.hpp"
#include "sync/repair.hpp"
#include "sync/update_run.hpp"
#include "support/pseudo_random.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace tarvex;
using namespace tarvex::testing;

namespace {

constexpr std::size_t MiB = 1 << 20;
constexpr int BIG_FILES = 4;
constexpr std::size_t BIG_SIZE = 256 * MiB;
constexpr int SMALL_FILES = 10000;

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void run(const std::string& cmd) {
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
}

double timed(const std::string& cmd) {
    const auto t0 = Clock::now();
    run(cmd);
    return since(t0);
}

std::uint64_t status_bytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::strlen(key))) * 1024;
    return 0;
}

// Peak resident memory since the last reset, above what was resident then.
std::uint64_t resident_at_reset = 0;
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    resident_at_reset = status_bytes("VmRSS:");
}
std::uint64_t peak_bytes() {
    const std::uint64_t peak = status_bytes("VmHWM:");
    return peak > resident_at_reset ? peak - resident_at_reset : 0;
}

struct Published {
    std::string path;
    std::vector<unsigned char> data;
    json record;
    std::vector<std::string> chunk_files;  // chunk paths of this file, each once
};

struct World {
    TempFolder tmp{"tarvex-side"};
    fs::path dir = tmp.path, uo = dir / "uo", root = dir / "root", nginx_dir;
    std::string base_url;
    pid_t nginx = -1;
    std::set<std::string> stored;  // chunk paths already on the server
    json zip_record;

    std::vector<Published> v1, v2, small;
    std::vector<std::string> delta_chunks;  // chunk paths the delta must download
    std::uint64_t delta_download = 0;       // their compressed bytes
    std::uint64_t largest_delta = 0;        // largest rebuilt file + its downloaded bytes
    std::uint64_t largest_fresh = 0;

    World() {
        for (auto name : REQUIRED_UO_FILES) write_file(uo / name, game_data_bytes(64 * 1024, 7));
        make_zip();
        build_releases();
        start_nginx();
    }

    ~World() {
        if (nginx > 0) {
            ::kill(nginx, SIGTERM);
            ::waitpid(nginx, nullptr, 0);
        }
    }

    void make_zip() {
        const fs::path zip_path = root / "classicuo" / "ClassicUO.zip";
        fs::create_directories(zip_path.parent_path());
        int err = 0;
        zip_t* za = zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        static const std::string exe = "bench ClassicUO";
        zip_file_add(za, "ClassicUO.exe", zip_source_buffer(za, exe.data(), exe.size(), 0), 0);
        zip_close(za);
        std::ifstream in(zip_path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        zip_record = {{"url", "classicuo/ClassicUO.zip"}, {"sha256", sha256_hex(bytes)}, {"size", bytes.size()}};
    }

    // Cuts, compresses and stores the chunks of `data` (on several cores).
    Published publish(const std::string& path, std::vector<unsigned char> data) {
        Published p;
        p.path = path;
        const auto cuts = chunk_cuts(data);
        std::vector<std::string> hashes(cuts.size()), bodies(cuts.size());
        parallel_for(cuts.size(), [&](std::size_t i) {
            const auto bytes = std::span(data).subspan(cuts[i].offset, cuts[i].length);
            hashes[i] = sha256_hex(bytes);
            std::string z(ZSTD_compressBound(bytes.size()), '\0');
            z.resize(ZSTD_compress(z.data(), z.size(), bytes.data(), bytes.size(), 3));
            bodies[i] = std::move(z);
        });
        json chunks = json::array();
        std::set<std::string> mine;
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            const std::string rel = chunk_path(hashes[i]);
            if (stored.insert(rel).second) write_file(root / rel, bodies[i]);
            if (mine.insert(rel).second) p.chunk_files.push_back(rel);
            chunks.push_back({{"h", hashes[i]}, {"n", cuts[i].length}, {"z", bodies[i].size()}});
        }
        p.record = {{"path", path}, {"size", data.size()}, {"sha256", sha256_hex(data)}, {"chunks", chunks}};
        p.data = std::move(data);
        return p;
    }

    void write_manifest(const std::string& channel, const std::vector<Published>& files) {
        json patch = json::array();
        for (const auto& f : files) patch.push_back(f.record);
        const json manifest = {
            {"schema", 1},
            {"generated", channel},
            {"channel", channel},
            {"shard",
             {{"name", "Tarvex"},
              {"host", "127.0.0.1"},
              {"port", 2593},
              {"client_version", "7.0.15.1"},
              {"encryption", 0}}},
            {"classicuo", {{"version", "1.0.0"}, {"platforms", {{"win-x64", zip_record}}}}},
            {"base", {{"required", json::array()}, {"clone_globs", json::array()}, {"fingerprint", json::array()}}},
            {"patch", patch},
        };
        write_file(root / channel / "manifest.json", manifest.dump(2));
    }

    void build_releases() {
        for (int f = 0; f < BIG_FILES; ++f)
            v1.push_back(publish(fmt::format("data{}.mul", f), game_data_bytes(BIG_SIZE, 100 + f)));
        // The next release: three clustered regions of 1,000,000 new bytes in
        // each file, 1.12% of the whole.
        for (int f = 0; f < BIG_FILES; ++f) {
            std::vector<unsigned char> next = v1[f].data;
            for (int r = 0; r < 3; ++r) {
                const auto fresh = game_data_bytes(1000000, 9000 + 10 * f + r);
                const std::size_t at = (BIG_SIZE / 3) * r + 12345 * (f + 1);
                std::copy(fresh.begin(), fresh.end(), next.begin() + static_cast<long>(at));
            }
            v2.push_back(publish(v1[f].path, std::move(next)));
        }
        for (int f = 0; f < BIG_FILES; ++f) {
            const ChunkIndex old = chunk_index(v1[f].data);
            std::uint64_t got = 0;
            std::set<std::string> seen;
            for (const auto& c : v2[f].record["chunks"]) {
                const std::string h = c["h"];
                if (old.contains(h) || !seen.insert(h).second) continue;
                delta_chunks.push_back(chunk_path(h));
                got += c["z"].get<std::uint64_t>();
            }
            delta_download += got;
            largest_delta = std::max<std::uint64_t>(largest_delta, BIG_SIZE + got);
            std::uint64_t all = 0;
            for (const auto& c : v1[f].record["chunks"]) all += c["z"].get<std::uint64_t>();
            largest_fresh = std::max<std::uint64_t>(largest_fresh, BIG_SIZE + all);
        }
        std::mt19937_64 rng(5);
        for (int i = 0; i < SMALL_FILES; ++i)
            small.push_back(publish(fmt::format("small/{:02}/{:04}.dat", i / 100, i),
                                    game_data_bytes(2048 + rng() % 6144, 50000 + i)));
        write_manifest("v1", v1);
        write_manifest("v2", v2);
        write_manifest("small", small);
        // The results' bytes, for the floors' cp and openssl over the same content.
        for (const auto& f : v1) write_file(dir / "v1" / f.path, f.data);
        // Held no longer, so that the runs' peak memory is their own.
        for (auto* set : {&v1, &v2, &small})
            for (auto& f : *set) std::vector<unsigned char>().swap(f.data);
    }

    void start_nginx() {
        nginx_dir = dir / "nginx";
        fs::create_directories(nginx_dir / "logs");
        const int port = [] {
            // Any free port on 127.0.0.1.
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
            socklen_t len = sizeof a;
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
            ::close(s);
            return static_cast<int>(ntohs(a.sin_port));
        }();
        write_file(nginx_dir / "nginx.conf",
                   fmt::format("daemon off;\nmaster_process off;\nworker_processes 1;\n{}pid {}/nginx.pid;\n"
                               "error_log {}/logs/error.log;\nevents {{ worker_connections 256; }}\n"
                               "http {{ access_log off; sendfile on; tcp_nopush on; keepalive_requests 100000;\n"
                               "  default_type application/octet-stream;\n"
                               "  client_body_temp_path {}/tmp; proxy_temp_path {}/tmp; fastcgi_temp_path {}/tmp;\n"
                               "  uwsgi_temp_path {}/tmp; scgi_temp_path {}/tmp;\n"
                               "  server {{ listen 127.0.0.1:{}; root {}; }} }}\n",
                               ::getuid() == 0 ? "user root;\n" : "", nginx_dir.string(), nginx_dir.string(),
                               nginx_dir.string(), nginx_dir.string(), nginx_dir.string(), nginx_dir.string(),
                               nginx_dir.string(), port, root.string()));
        nginx = ::fork();
        if (nginx == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::execlp("nginx", "nginx", "-p", nginx_dir.c_str(), "-c", (nginx_dir / "nginx.conf").c_str(), nullptr);
            ::_exit(127);
        }
        base_url = fmt::format("http://127.0.0.1:{}", port);
        for (int i = 0; i < 100; ++i) {
            if (std::system(fmt::format("curl -sf -o /dev/null {}/v1/manifest.json", base_url).c_str()) == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::fprintf(stderr, "nginx did not start\n");
        std::abort();
    }

    // A curl config that fetches `chunks` into `out`.
    fs::path curl_list(const std::string& name, const std::vector<std::string>& chunks, const fs::path& out) {
        const fs::path list = dir / (name + ".curl");
        std::ofstream o(list);
        for (const std::string& rel : chunks)
            o << "url = \"" << base_url << "/" << rel << "\"\noutput = \"" << (out / rel).string() << "\"\n";
        return list;
    }

    Launcher launcher(const fs::path& data, const std::string& channel) const {
        Launcher l;
        l.paths.root = data;
        if (!l.open_dir()) std::abort();
        l.config.uo_dir = uo.string();
        l.config.base_url = base_url;
        l.config.channel = channel;
        return l;
    }
};

World& world() {
    static World w;
    return w;
}

void drop(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

// The floor shared by the fresh installs: curl of the chunks, zstd -d of
// them, openssl dgst -sha256 of the decoded bytes.
struct FloorTimes {
    double curl = 0, zstd = 0, dgst = 0, cp = 0, sync = 0;
    double total() const { return curl + zstd + dgst + cp + sync; }
};

FloorTimes fetch_floor(World& w, const std::string& name, const std::vector<std::string>& chunks) {
    const fs::path dl = w.dir / (name + "-dl"), out = w.dir / (name + "-out");
    drop(dl);
    drop(out);
    fs::create_directories(out);
    const fs::path list = w.curl_list(name, chunks, dl);
    FloorTimes t;
    t.curl = timed(
        fmt::format("curl -s --no-progress-meter --create-dirs --parallel --parallel-max 6 -K '{}'", list.string()));
    t.zstd =
        timed(fmt::format("cd '{}' && find . -name '*.zst' -print0 | xargs -0 zstd -d -q -f --output-dir-flat '{}'",
                          dl.string(), out.string()));
    t.dgst = timed(
        fmt::format("cd '{}' && find . -type f -print0 | xargs -0 openssl dgst -sha256 > /dev/null", out.string()));
    return t;
}

void report(benchmark::State& state, double launcher, const FloorTimes& floor, double n) {
    state.counters["launcher_ms"] = launcher / n * 1000;
    state.counters["floor_ms"] = floor.total() / n * 1000;
    state.counters["ratio"] = launcher / floor.total();
    state.counters["curl_ms"] = floor.curl / n * 1000;
    state.counters["zstd_ms"] = floor.zstd / n * 1000;
    state.counters["dgst_ms"] = floor.dgst / n * 1000;
    if (floor.cp > 0) state.counters["cp_ms"] = floor.cp / n * 1000;
    if (floor.sync > 0) state.counters["sync_ms"] = floor.sync / n * 1000;
}

// One update run of `channel` into `data`; its time, or a negative value on failure.
double update(benchmark::State& state, Launcher& l, std::uint64_t* peak = nullptr) {
    reset_peak();
    const auto t0 = Clock::now();
    auto result = tarvex::run_update(l, [](Progress) {});
    const double t = since(t0);
    if (peak) *peak = std::max(*peak, peak_bytes());
    if (!result) {
        state.SkipWithError(result.error().chain().c_str());
        return -1;
    }
    return t;
}

void BM_FreshInstall(benchmark::State& state) {
    World& w = world();
    std::vector<std::string> all;
    for (const auto& f : w.v1) all.insert(all.end(), f.chunk_files.begin(), f.chunk_files.end());
    double launcher = 0;
    FloorTimes floor;
    std::uint64_t peak = 0;
    for (auto _ : state) {
        const FloorTimes f = fetch_floor(w, "fresh", all);
        floor.curl += f.curl, floor.zstd += f.zstd, floor.dgst += f.dgst;
        const fs::path data = w.dir / "data-fresh";
        drop(data);
        Launcher l = w.launcher(data, "v1");
        const double t = update(state, l, &peak);
        if (t < 0) return;
        launcher += t;
        state.SetIterationTime(t);
    }
    report(state, launcher, floor, static_cast<double>(state.iterations()));
    state.counters["peak_ratio"] = static_cast<double>(peak) / static_cast<double>(w.largest_fresh);
}

void BM_DeltaUpdate(benchmark::State& state) {
    World& w = world();
    // The installed release, kept aside and put back before each run.
    const fs::path pristine = w.dir / "data-v1";
    State installed;
    if (!fs::exists(pristine)) {
        Launcher l = w.launcher(pristine, "v1");
        if (update(state, l) < 0) return;
        installed = l.state;
    }
    double launcher = 0;
    FloorTimes floor;
    std::uint64_t peak = 0;
    for (auto _ : state) {
        FloorTimes f = fetch_floor(w, "delta", w.delta_chunks);
        const fs::path copies = w.dir / "delta-copies";
        drop(copies);
        f.cp = timed(fmt::format("cp -r '{}' '{}'", (w.dir / "v1").string(), copies.string()));
        f.dgst += timed(fmt::format("openssl dgst -sha256 '{}'/*.mul > /dev/null", copies.string()));
        f.sync = timed("sync");
        floor.curl += f.curl, floor.zstd += f.zstd, floor.dgst += f.dgst, floor.cp += f.cp, floor.sync += f.sync;

        const fs::path data = w.dir / "data-delta";
        drop(data);
        run(fmt::format("cp -a '{}' '{}' && sync", pristine.string(), data.string()));
        Launcher l = w.launcher(data, "v2");
        l.state = installed;
        const double t = update(state, l, &peak);
        if (t < 0) return;
        launcher += t;
        state.SetIterationTime(t);
    }
    report(state, launcher, floor, static_cast<double>(state.iterations()));
    state.counters["peak_ratio"] = static_cast<double>(peak) / static_cast<double>(w.largest_delta);
    state.counters["download_MB"] = static_cast<double>(w.delta_download) / 1e6;
}

void BM_SmallFiles(benchmark::State& state) {
    World& w = world();
    std::vector<std::string> all;
    for (const auto& f : w.small) all.insert(all.end(), f.chunk_files.begin(), f.chunk_files.end());
    double launcher = 0;
    FloorTimes floor;
    for (auto _ : state) {
        const FloorTimes f = fetch_floor(w, "small", all);
        floor.curl += f.curl, floor.zstd += f.zstd, floor.dgst += f.dgst;
        const fs::path data = w.dir / "data-small";
        drop(data);
        Launcher l = w.launcher(data, "small");
        const double t = update(state, l);
        if (t < 0) return;
        launcher += t;
        state.SetIterationTime(t);
    }
    const double n = static_cast<double>(state.iterations());
    report(state, launcher, floor, n);
    state.counters["files_per_s"] = SMALL_FILES * n / launcher;
}

void BM_RepairCheck(benchmark::State& state) {
    World& w = world();
    const fs::path data = w.dir / "data-repair";
    drop(data);
    Launcher l = w.launcher(data, "v1");
    if (update(state, l) < 0) return;
    double check = 0, dgst = 0;
    for (auto _ : state) {
        dgst += timed(fmt::format("openssl dgst -sha256 '{}'/*.mul > /dev/null", (data / "client").string()));
        // From the first check report to the update run's first report.
        Clock::time_point first{}, after{};
        bool checking = false, done = false;
        auto bad = tarvex::repair(l, [&](Progress p) {
            if (p.label.starts_with("Denetleniyor") && !checking) {
                checking = true;
                first = Clock::now();
            } else if (checking && !done && p.phase == "manifest") {
                done = true;
                after = Clock::now();
            }
        });
        if (!bad || *bad != 0) {
            state.SkipWithError("repair failed or found bad files");
            return;
        }
        const double t = std::chrono::duration<double>(after - first).count();
        check += t;
        state.SetIterationTime(t);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["check_ms"] = check / n * 1000;
    state.counters["openssl_ms"] = dgst / n * 1000;
    state.counters["speedup"] = dgst / check;
}

void BM_StatusIndex(benchmark::State& state) {
    World& w = world();
    Manifest manifest;
    for (const auto& f : w.v1) {
        PatchFile p{f.path, f.record["size"].get<std::uint64_t>(), f.record["sha256"], {}};
        for (const auto& c : f.record["chunks"]) p.chunks.push_back({c["h"], c["n"], c["z"]});
        manifest.patch.push_back(std::move(p));
    }
    const fs::path files = w.dir / "v1";
    double plan = 0, dgst = 0;
    for (auto _ : state) {
        dgst += timed(fmt::format("openssl dgst -sha256 '{}'/*.mul > /dev/null", files.string()));
        const auto t0 = Clock::now();
        const auto client = platform::open_root(files);
        const UpdatePlan p =
            plan_update(manifest, client ? &*client : nullptr, files, State{}).plan;  // nothing recorded
        const double t = since(t0);
        benchmark::DoNotOptimize(p);
        plan += t;
        state.SetIterationTime(t);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["plan_ms"] = plan / n * 1000;
    state.counters["openssl_ms"] = dgst / n * 1000;
    state.counters["speedup"] = dgst / plan;
}

#ifdef TARVEX_LAUNCHER_EXE
// `tarvex-launcher --cli update` as its own process, with LOCALAPPDATA at
// `appdata` (data folder appdata/Tarvex): its time and peak resident size.
struct CliRun {
    double seconds = 0;
    std::uint64_t max_rss = 0;
    bool ok = false;
};

CliRun cli_update(const fs::path& appdata, const std::string& channel) {
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("LOCALAPPDATA", appdata.c_str(), 1);
        ::unsetenv("TARVEX_PROFIL");
        ::setenv("TARVEX_KANAL", channel.c_str(), 1);  // the channel is not a config.json setting
        ::unsetenv("TARVEX_SUNUCU");
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(TARVEX_LAUNCHER_EXE, TARVEX_LAUNCHER_EXE, "--cli", "update", nullptr);
        ::_exit(127);
    }
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    CliRun r;
    r.seconds = since(t0);
    r.max_rss = static_cast<std::uint64_t>(ru.ru_maxrss) * 1024;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

void write_config(const World& w, const fs::path& data) {
    write_file(data / "config.json", json{{"uo_dir", w.uo.string()}, {"base_url", w.base_url}}.dump(2));
}

// Peak resident size of whole update processes over (largest rebuilt file +
// its downloaded bytes); goal <= 1.2. The process's own baseline (its
// libraries) is included.
void BM_PeakMemory(benchmark::State& state) {
    World& w = world();
    const fs::path pristine = w.dir / "cli-v1";
    {
        drop(pristine);
        fs::create_directories(pristine / "Tarvex");
        write_config(w, pristine / "Tarvex");
        if (!cli_update(pristine, "v1").ok) {
            state.SkipWithError("the first install failed");
            return;
        }
    }
    std::uint64_t fresh = 0, delta = 0;
    double fresh_s = 0, delta_s = 0;
    for (auto _ : state) {
        const fs::path a = w.dir / "cli-fresh";
        drop(a);
        fs::create_directories(a / "Tarvex");
        write_config(w, a / "Tarvex");
        const CliRun f = cli_update(a, "v1");
        const fs::path b = w.dir / "cli-delta";
        drop(b);
        run(fmt::format("cp -a '{}' '{}' && sync", pristine.string(), b.string()));
        const CliRun d = cli_update(b, "v2");
        if (!f.ok || !d.ok) {
            state.SkipWithError("an update failed");
            return;
        }
        fresh = std::max(fresh, f.max_rss);
        delta = std::max(delta, d.max_rss);
        fresh_s += f.seconds;
        delta_s += d.seconds;
        state.SetIterationTime(f.seconds + d.seconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["fresh_MiB"] = static_cast<double>(fresh) / MiB;
    state.counters["delta_MiB"] = static_cast<double>(delta) / MiB;
    state.counters["fresh_peak_ratio"] = static_cast<double>(fresh) / static_cast<double>(w.largest_fresh);
    state.counters["delta_peak_ratio"] = static_cast<double>(delta) / static_cast<double>(w.largest_delta);
    state.counters["fresh_ms"] = fresh_s / n * 1000;
    state.counters["delta_ms"] = delta_s / n * 1000;
}
BENCHMARK(BM_PeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

}  // namespace

BENCHMARK(BM_StatusIndex)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RepairCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FreshInstall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeltaUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SmallFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
