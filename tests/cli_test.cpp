// The built launcher in console mode against the fixture update server:
// exact standard output, standard error and exit code.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "lib/uo_check.hpp"
#include "support/update_server.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
using tarvex::testing::UpdateServer;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "tarvex-cli-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string pseudo_random(std::size_t n, std::uint64_t seed) {
    std::string out(n, '\0');
    std::uint64_t x = seed;
    for (auto& c : out) {  // splitmix64
        x += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        c = static_cast<char>(z ^ (z >> 31));
    }
    return out;
}

struct Run {
    std::string out, err;
    int code = -1;    // exit code, or -1 when ended by a signal
    int signal = 0;
};

enum class Stdout { pipe, closed_pipe };

// Runs the launcher with exactly `env` and reads both streams to their end.
Run run_launcher(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 Stdout mode = Stdout::pipe) {
    const std::string exe = std::string(TARVEX_BUILD_DIR) + "/app/tarvex-launcher";
    int out[2], err[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    std::vector<std::string> argv_s = {exe};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s = env;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (mode == Stdout::closed_pipe) {
        ::close(out[0]);
        out[0] = -1;
    }
    Run run;
    std::vector<pollfd> fds;
    if (out[0] >= 0) fds.push_back({out[0], POLLIN, 0});
    fds.push_back({err[0], POLLIN, 0});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fds.empty() && std::chrono::steady_clock::now() < until) {
        if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;
        for (std::size_t i = 0; i < fds.size();) {
            if (fds[i].revents == 0) { ++i; continue; }
            char buf[65536];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (fds[i].fd == err[0] ? run.err : run.out).append(buf, static_cast<std::size_t>(n));
                ++i;
            } else {
                ::close(fds[i].fd);
                fds.erase(fds.begin() + static_cast<long>(i));
            }
        }
    }
    for (auto& f : fds) ::close(f.fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
    return s;
}

// A demo game: reports how it was started, in its log.
const char* kDemoGame =
    "#!/bin/sh\n"
    "echo \"ClassicUO demo: $# argüman, klasör $(pwd)\"\n"
    "echo \"settings.json: $(wc -c < settings.json) bayt\"\n"
    "echo \"hata akışı\" >&2\n";

struct Cli : ::testing::Test {
    TempDir tmp;
    fs::path home = tmp.path / "home";
    fs::path root = home / "AppData" / "Local" / "Tarvex";
    fs::path uo = tmp.path / "uo";
    fs::path src = tmp.path / "src";
    UpdateServer server = UpdateServer::start();
    json manifest;

    void SetUp() override {
        for (auto name : tarvex::REQUIRED_UO_FILES) write_file(uo / std::string(name), "uo:" + std::string(name));
        write_file(src / "art.mul", pseudo_random(700'000, 1));
        write_file(src / "gumpart.mul", pseudo_random(3'000, 2));
        manifest = server.publish(src, {{"cuo_files", {{"ClassicUO.exe", kDemoGame}}}});
        write_config({{"uo_dir", uo.string()}, {"base_url", server.base_url()}, {"account", " oyuncu "}});
    }

    void write_config(const json& config) { write_file(root / "config.json", config.dump(2)); }

    std::vector<std::string> env() const { return {"HOME=" + home.string(), "PATH=/usr/bin:/bin"}; }
    Run cli(const std::string& command) const { return run_launcher({"--cli", command}, env()); }

    // Paths and the port in the output, made stable for the comparison.
    std::string stable(std::string text) const {
        text = replace_all(std::move(text), root.string(), "<root>");
        text = replace_all(std::move(text), uo.string(), "<uo>");
        return replace_all(std::move(text), server.base_url(), "<server>");
    }

    std::string header(const std::string& uo_text = "<uo>") const {
        return "profil   : <root>\nyayın    : <server> (live)\nUO       : " + uo_text + "\n";
    }
};

TEST_F(Cli, Placeholder) {
    const Run r = cli("status");
    std::printf("OUT[%s]\nERR[%s]\nCODE %d SIG %d\n", stable(r.out).c_str(), stable(r.err).c_str(), r.code, r.signal);
}

}  // namespace
