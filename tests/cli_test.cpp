// The built launcher in console mode against the fixture update server:
// exact standard output, standard error and exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/hex.hpp"
#include "lib/paths.hpp"
#include "lib/profile_lock.hpp"
#include "lib/uo_check.hpp"
#include "support/folder_snapshot.hpp"
#include "support/pseudo_random.hpp"
#include "support/update_server.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace tarvex::testing;

namespace {

// A launcher killed by a signal leaves code at -1, so it can't be mistaken for one that exited
// with an error; signal is 0 after an ordinary exit.
struct Outcome {
    std::string out, err;
    int code = -1;  // exit code, or -1 when ended by a signal
    int signal = 0;
};

// With closed_pipe the launcher has a standard output whose reader is gone, so writes to it fail.
// With absent, descriptor 1 is not open at all, and the next file the launcher opens gets that
// number.
enum class Stdout { pipe, closed_pipe, absent };

// Runs the launcher with exactly `env` and reads both streams to their end.
Outcome run_launcher(const std::vector<std::string>& args, const std::vector<std::string>& env,
                     Stdout mode = Stdout::pipe) {
    const std::string exe = std::string(TARVEX_BUILD_DIR) + "/app/tarvex-launcher";
    int out[2], err[2];
    // The pipe ends close at exec, while the copies dup2 makes on 1 and 2 stay open. That leaves
    // the launcher no spare write end, which could keep the reader below from seeing the end of a
    // stream.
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

    // Everything that allocates is done before the fork. This process can have other threads, and
    // between fork and exec the child should make plain system calls only: a lock held by a thread
    // that was not copied would stay held.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // Has to follow the dup2 calls, which would open the descriptor again.
        if (mode == Stdout::absent) ::close(1);
        ::execve(exe.c_str(), argv.data(), envp.data());
        // Reached only when exec failed. _exit skips the exit handlers and buffers copied from the
        // test process, and 127 shows up as the exit code.
        _exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // With the parent's write ends closed above, a stream ends when the launcher's side is gone.
    // The read end is dropped here for the other modes, which is what makes closed_pipe a pipe
    // without a reader.
    if (mode != Stdout::pipe) {
        ::close(out[0]);
        out[0] = -1;
    }
    Outcome run;
    std::vector<pollfd> fds;
    if (out[0] >= 0) fds.push_back({out[0], POLLIN, 0});
    fds.push_back({err[0], POLLIN, 0});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fds.empty() && std::chrono::steady_clock::now() < until) {
        // A timeout (0) and an interrupted call (-1) both go back to the clock check, so the
        // 120-second limit is noticed about a second late at most.
        if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;
        // i moves on only past a descriptor that stays: erase shifts the next one into the same
        // place. Both streams are read side by side, because a launcher blocked on a full error
        // pipe would otherwise not get to finish its output.
        for (std::size_t i = 0; i < fds.size();) {
            if (fds[i].revents == 0) {
                ++i;
                continue;
            }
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

// The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
// again: a to aa in "ab" gives "aab". `from` must not be empty, as it would match everywhere and
// the loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

// A demo game: reports how it was started, in its log.
const char* kDemoGame =
    "#!/bin/sh\n"
    "echo \"ClassicUO demo: $# argüman, klasör $(pwd)\"\n"
    "echo \"settings.json: $(wc -c < settings.json) bayt\"\n"
    "echo \"hata akışı\" >&2\n";

// Nine files, each line showing the share finished before it, rounded down: 1 of 9 is 11%, 8 of 9
// is 88%. The closing line has an empty name, so its trailing blanks are part of the comparison.
const std::string BASE_PROGRESS =
    "  [  0%] base      anim.idx\n"
    "  [ 11%] base      anim.mul\n"
    "  [ 22%] base      animdata.mul\n"
    "  [ 33%] base      cliloc.enu\n"
    "  [ 44%] base      light.mul\n"
    "  [ 55%] base      lightidx.mul\n"
    "  [ 66%] base      texidx.mul\n"
    "  [ 77%] base      texmaps.mul\n"
    "  [ 88%] base      unifont.mul\n"
    "  [100%] base      \n";

// The archive's piece lines are collapsed by `stable` (their number depends on the transfer).
const std::string FIRST_UPDATE_PROGRESS =
    "  [  0%] manifest  Güncelleme bilgisi alınıyor\n"
    "  [100%] manifest  fixture-1\n"
    "  [  0%] client    Tarvex istemcisi indiriliyor\n"
    "  [100%] client    Tarvex istemcisi\n"
    "  [100%] client    Tarvex istemcisi açılıyor\n" +
    BASE_PROGRESS +
    "  [ 98%] patch     art.mul\n"
    "  [100%] patch     gumpart.mul\n"
    "  [100%] patch     2 dosya güncellendi\n"
    "  [100%] ready     Hazır\n";

// Two files to check give 0% and 50%. There is no client line, as the recorded ClassicUO is
// current, yet the base step reports in full, unlike in an update that finds everything current.
const std::string REPAIR_PROGRESS =
    "  [  0%] patch     Denetleniyor: art.mul\n"
    "  [ 50%] patch     Denetleniyor: gumpart.mul\n"
    "  [  0%] manifest  Güncelleme bilgisi alınıyor\n"
    "  [100%] manifest  fixture-1\n" +
    BASE_PROGRESS +
    "  [100%] patch     art.mul\n"
    "  [100%] patch     1 dosya güncellendi\n"
    "  [100%] ready     Hazır\n";

const std::string FORBIDDEN_ERROR =
    "\nHata: Güncelleme sunucusu isteği reddetti (HTTP 403). CDN'in bot koruması ya da hız sınırı engelliyor "
    "olabilir.\n<server>/live/manifest.json\n";
const std::string SCHEMA_ERROR =
    "\nHata: Manifest sürümü 2 destelenmiyor (bu launcher 1 bekliyor). Launcher'ı güncelleyin.\n";

// Each test gets its own home, UO folder and release source under tmp, and talks to the built
// program through files, environment, output and the server. root is where the launcher looks when
// HOME alone is set; a test that sets LOCALAPPDATA gets the data folder under that instead.
struct Cli : ::testing::Test {
    TempFolder tmp;
    fs::path home = tmp.path / "home";
    fs::path root = home / "AppData" / "Local" / "Tarvex";
    fs::path uo = tmp.path / "uo";
    fs::path src = tmp.path / "src";
    UpdateServer server = UpdateServer::start();
    json manifest;

    void SetUp() override {
        for (auto name : tarvex::REQUIRED_UO_FILES) write_file(uo / std::string(name), "uo:" + std::string(name));
        // 200,000 of 203,000 bytes is 98.5%, which fits the 98% shown for art.mul in
        // FIRST_UPDATE_PROGRESS; other sizes here can mean other expected lines.
        write_file(src / "art.mul", splitmix_bytes(200'000, 1));  // one chunk each: a fixed report order
        write_file(src / "gumpart.mul", splitmix_bytes(3'000, 2));
        // The demo script goes into the archive under the name of the executable, and its #! line
        // lets the system run it.
        manifest = server.publish(src, {{"cuo_files", {{"ClassicUO.exe", kDemoGame}}}});
        // The play test expects the account without its blanks, as "oyuncu".
        write_config({{"uo_dir", uo.string()}, {"base_url", server.base_url()}, {"account", " oyuncu "}});
    }

    // Replaces the whole file, so a key left out is gone: a config without uo_dir is how tests get
    // a launcher with no folder chosen.
    void write_config(const json& config) { write_file(root / "config.json", config.dump(2)); }

    std::vector<std::string> env() const { return {"HOME=" + home.string(), "PATH=/usr/bin:/bin"}; }
    Outcome cli(const std::string& command) const { return run_launcher({"--cli", command}, env()); }

    // Paths and the port in the output, made stable for the comparison.
    std::string stable(std::string text) const {
        text = replace_all(std::move(text), root.string(), "<root>");
        text = replace_all(std::move(text), uo.string(), "<uo>");
        text = replace_all(std::move(text), server.base_url(), "<server>");
        // Only the last of the archive's piece lines stays.
        const std::string piece = "] client    Tarvex istemcisi\n";
        // at marks the fixed part of a line, behind the percentage. If the next line has the same
        // part, this line is erased and the search resumes at the line that moved up, so pieces at
        // 10%, 60% and 100% leave the 100% one.
        for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos;) {
            const std::size_t line = text.rfind('\n', at) + 1, next = at + piece.size();
            // Seven characters, two blanks and then "[ 60%" for instance, stand before the bracket
            // that begins piece. compare throws when its start lies behind the end of the text, so
            // at least that much text must follow a piece line.
            if (text.compare(next + 7, piece.size(), piece) == 0) {
                text.erase(line, next - line);
                at = line;
            } else {
                at = next;
            }
        }
        return text;
    }

    std::string header(const std::string& uo_text = "<uo>") const {
        return "profil   : <root>\nyayın    : <server> (live)\nUO       : " + uo_text + "\n";
    }
};

TEST_F(Cli, ArgumentScanChoosesTheCommand) {
    // No "--cli": the window, which this build cannot open.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--status"}, {"play"}}) {
        const Outcome r = run_launcher(args, env());
        EXPECT_EQ(r.code, 101);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.err.starts_with("launcher başlatılamadı")) << r.err;
    }
    // The first "--cli" wins; a word it does not know, or none, means update.
    // Without a folder every update fails at once, which shows the command taken.
    write_config({{"base_url", server.base_url()}});
    const std::string update_failed = "\nHata: Önce UO Mondain's Legacy klasörünü seçin\n";
    struct Case {
        std::vector<std::string> args;
        bool status;
    };
    // Matching is exact: another case, a longer word or an empty one count as unknown. In the
    // third entry the word after the first "--cli" is the second "--cli", unknown too, hence
    // update.
    for (const auto& c : std::vector<Case>{{{"--cli"}, false},
                                           {{"--cli", "status", "--cli", "play"}, true},
                                           {{"x", "--cli", "--cli"}, false},
                                           {{"--cli", "Status"}, false},
                                           {{"--cli", "PLAY"}, false},
                                           {{"--cli", "repair2"}, false},
                                           {{"--cli", ""}, false}}) {
        const Outcome r = run_launcher(c.args, env());
        SCOPED_TRACE(testing::PrintToString(c.args));
        if (c.status) {
            EXPECT_EQ(r.code, 0);
            EXPECT_TRUE(stable(r.out).ends_with("\nTamam.\n"));
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(stable(r.out), header("(seçilmedi)"));
            EXPECT_EQ(r.err, update_failed);
        }
    }
}

TEST_F(Cli, FirstUpdateThenUpToDate) {
    Outcome r = cli("update");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(stable(r.out), header() + FIRST_UPDATE_PROGRESS + "\nTamam.\n");
    for (const auto& [path, body] : std::map<std::string, std::string>{
             {"art.mul", read_text(src / "art.mul")}, {"gumpart.mul", read_text(src / "gumpart.mul")}}) {
        EXPECT_EQ(read_text(root / "client" / path), body) << path;
    }

    // The release is the same, so the report has no client or base lines. The manifest is still
    // fetched, since it alone tells whether something is new.
    r = cli("update");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(stable(r.out), header() +
                                 "  [  0%] manifest  Güncelleme bilgisi alınıyor\n"
                                 "  [100%] manifest  fixture-1\n"
                                 "  [100%] patch     Dosyalar güncel\n"
                                 "  [100%] ready     Hazır\n"
                                 "\nTamam.\n");
}

TEST_F(Cli, StatusCountsWhatTheNextUpdateRebuilds) {
    // Nothing installed: every file, every chunk to download.
    std::uint64_t all_z = 0;
    for (const auto& f : manifest["patch"]) {
        for (const auto& c : f["chunks"]) all_z += c["z"].get<std::uint64_t>();
    }
    Outcome r = cli("status");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(stable(r.out), header() + "\nyayın fixture-1 · 2 dosya güncellenecek · " + std::to_string(all_z) +
                                 " inecek · 0 yerelden\n\nTamam.\n");

    ASSERT_EQ(cli("update").code, 0);
    r = cli("status");
    EXPECT_EQ(stable(r.out),
              header() + "\nyayın fixture-1 · 0 dosya güncellenecek · 0 inecek · 0 yerelden\n\nTamam.\n");

    // A new release that appends to a file: its first chunks come from the local copy.
    const std::string grown = splitmix_bytes(2'500'000, 9);
    write_file(src / "art.mul", grown);
    const json v1 = server.publish(src, {{"generated", "fixture-1"}, {"cuo_files", {{"ClassicUO.exe", kDemoGame}}}});
    ASSERT_EQ(cli("update").code, 0);
    write_file(src / "art.mul", grown + splitmix_bytes(10'000, 10));
    const json v2 = server.publish(src, {{"generated", "fixture-2"}, {"cuo_files", {{"ClassicUO.exe", kDemoGame}}}});
    std::set<std::string> old_chunks;
    for (const auto& f : v1["patch"]) {
        for (const auto& c : f["chunks"]) old_chunks.insert(c["h"].get<std::string>());
    }
    std::uint64_t download = 0, local = 0;
    std::set<std::string> fetched;
    for (const auto& f : v2["patch"]) {
        // gumpart.mul is the same in both releases and so not rebuilt, which is why its chunk adds
        // nothing to the local count.
        if (f["path"] != "art.mul") continue;
        for (const auto& c : f["chunks"]) {
            const auto h = c["h"].get<std::string>();
            // The two counts differ for repeats: a local chunk is added each time the file uses
            // it, a missing one only the first time, when insert reports it as new. A new chunk
            // listed twice thus counts as one download.
            if (old_chunks.contains(h)) {
                local += c["n"].get<std::uint64_t>();
            } else if (fetched.insert(h).second) {
                download += c["z"].get<std::uint64_t>();
            }
        }
    }
    ASSERT_GT(local, 0u);
    ASSERT_GT(download, 0u);
    const std::string state_before = read_text(root / "state.json");
    r = cli("status");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(stable(r.out), header() + "\nyayın fixture-2 · 1 dosya güncellenecek · " + std::to_string(download) +
                                 " inecek · " + std::to_string(local) + " yerelden\n\nTamam.\n");
    // Status changes nothing on disk.
    EXPECT_EQ(read_text(root / "client" / "art.mul"), grown);
    EXPECT_EQ(read_text(root / "state.json"), state_before);
}

TEST_F(Cli, RepairRebuildsOneDamagedFile) {
    ASSERT_EQ(cli("update").code, 0);
    std::string art = read_text(root / "client" / "art.mul");
    // One flipped bit leaves the length as it was, so a check of sizes alone would miss it.
    art[1000] ^= 1;
    write_file(root / "client" / "art.mul", art);

    const Outcome r = cli("repair");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(stable(r.out), header() + REPAIR_PROGRESS + "\n1 bozuk dosya\n\nTamam.\n");
    EXPECT_EQ(read_text(root / "client" / "art.mul"), read_text(src / "art.mul"));
}

TEST_F(Cli, PlayWritesSettingsAndStartsTheGameInItsFolder) {
    // The file exists before the first install: fps and the unknown oyuncu_ayari have to survive,
    // while lang has to change from eng to tur. Unpacking must leave the file in place, too.
    write_file(root / "ClassicUO" / "settings.json", R"({"fps": 144, "lang": "eng", "oyuncu_ayari": [1, 2]})");
    const Outcome r = cli("play");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(stable(r.out), header() + FIRST_UPDATE_PROGRESS + "\nTamam.\n");

    const std::string settings = read_text(root / "ClassicUO" / "settings.json");
    EXPECT_EQ(settings,
              "{\n"
              "  \"clientversion\": \"7.0.15.1\",\n"
              "  \"encryption\": 0,\n"
              "  \"fps\": 144,\n"
              "  \"ignore_relay_ip\": true,\n"
              "  \"ip\": \"127.0.0.1\",\n"
              "  \"lang\": \"tur\",\n"
              "  \"last_server_name\": \"Tarvex\",\n"
              "  \"oyuncu_ayari\": [\n    1,\n    2\n  ],\n"
              "  \"password\": \"\",\n"
              "  \"plugins\": [],\n"
              "  \"port\": 2593,\n"
              "  \"saveaccount\": true,\n"
              "  \"shard_branding\": true,\n"
              "  \"shard_discord\": \"\",\n"
              "  \"shard_icon\": \"tarvex-icon.png\",\n"
              "  \"shard_name\": \"Tarvex\",\n"
              "  \"shard_website\": \"\",\n"
              "  \"ultimaonlinedirectory\": \"" +
                  (root / "client").string() +
                  "\",\n"
                  "  \"use_verdata\": false,\n"
                  "  \"username\": \"oyuncu\"\n"
                  "}");

    // The game ends by itself; its log holds both of its streams.
    const std::string expected_log = "ClassicUO demo: 0 argüman, klasör " + (root / "ClassicUO").string() +
                                     "\nsettings.json: " + std::to_string(settings.size()) + " bayt\nhata akışı\n";
    std::string log;
    // The game may still be writing when the launcher has exited, so the log is polled, with about
    // five seconds of waiting at most (200 times 25 ms). The byte count in it equals the finished
    // settings file, which shows the game started after the settings were written.
    for (int i = 0; i < 200 && log != expected_log; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        log = read_text(root / "logs" / "classicuo.log");
    }
    EXPECT_EQ(log, expected_log);
    EXPECT_TRUE(fs::exists(root / "ClassicUO" / "tarvex-icon.ico"));
    EXPECT_TRUE(fs::exists(root / "ClassicUO" / "tarvex-icon.png"));
}

TEST_F(Cli, Failures) {
    // No folder chosen: the header says so; update fails, status still works.
    write_config({{"base_url", server.base_url()}});
    Outcome r = cli("update");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(stable(r.out), header("(seçilmedi)"));
    EXPECT_EQ(r.err, "\nHata: Önce UO Mondain's Legacy klasörünü seçin\n");
    r = cli("status");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");

    // No home folder: nothing but the load error.
    r = run_launcher({"--cli", "status"}, {"PATH=/usr/bin:/bin", "LOCALAPPDATA=" + tmp.path.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Açılamadı: Ev klasörü bulunamadı\n");
}

TEST_F(Cli, ServerAndDataFaults) {
    const std::string before_fetch = header() + "  [  0%] manifest  Güncelleme bilgisi alınıyor\n";

    // times at -1 keeps the fault in force until clear_faults, so update and status both meet it.
    server.fault("live/manifest.json", {{{"status", 403}, {"times", -1}}});
    Outcome r = cli("update");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(stable(r.out), before_fetch);
    EXPECT_EQ(stable(r.err), FORBIDDEN_ERROR);
    r = cli("status");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(stable(r.out), header());
    EXPECT_EQ(stable(r.err), FORBIDDEN_ERROR);
    server.clear_faults();

    server.publish(src, {{"manifest", {{"schema", 2}}}, {"cuo_files", {{"ClassicUO.exe", kDemoGame}}}});
    r = cli("update");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(stable(r.out), before_fetch);
    EXPECT_EQ(stable(r.err), SCHEMA_ERROR);
    // Puts the valid release back. The same sources give the same chunks, so the manifest kept
    // from SetUp still names the right hashes below.
    server.publish(src, {{"cuo_files", {{"ClassicUO.exe", kDemoGame}}}});

    // The served chunk decodes to other bytes: its first byte inverted.
    server.fault("chunks/*", {{{"corrupt", "content"}, {"times", -1}}});
    std::string flipped = read_text(src / "art.mul");
    // art.mul is a single chunk, so the digest of the whole flipped file is that of the chunk as
    // received. A first byte of 0x3C would become 0xC3.
    flipped[0] = static_cast<char>(flipped[0] ^ 0xFF);
    const std::string art_chunk = manifest["patch"][0]["chunks"][0]["h"];
    ASSERT_EQ(manifest["patch"][0]["path"], "art.mul");
    r = cli("update");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "\nHata: parça bozuk indi: " + art_chunk + " (gelen " + tarvex::sha256_hex(flipped) + ")\n");
    EXPECT_FALSE(fs::exists(root / "client" / "art.mul"));
}

TEST_F(Cli, AClosedOrAbsentOutputStreamChangesNothingButTheOutput) {
    // No standard output at all: files opened meanwhile (a file being rebuilt,
    // the game's log) must not receive its text.
    Outcome r = run_launcher({"--cli", "play"}, env(), Stdout::absent);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_text(root / "client" / "art.mul"), read_text(src / "art.mul"));
    std::string log;
    for (int i = 0; i < 200 && !log.ends_with("hata akışı\n"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        log = read_text(root / "logs" / "classicuo.log");
    }
    EXPECT_TRUE(log.starts_with("ClassicUO demo: 0 argüman")) << log;
    EXPECT_EQ(log.find("Tamam."), std::string::npos) << log;

    // A reader that went away: writes fail, the run goes on.
    fs::remove_all(root / "client");
    r = run_launcher({"--cli", "repair"}, env(), Stdout::closed_pipe);
    // SIGPIPE ends a process by default; a launcher killed by it would show 13 here.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_text(root / "client" / "gumpart.mul"), read_text(src / "gumpart.mul"));
}

}  // namespace

// While another launcher runs on the profile (it holds the lock file), update,
// repair and play stop at once, change nothing and make no request; status
// reads on. The lock goes with its holder.
TEST_F(Cli, ASecondRunOnTheProfileStopsAtOnce) {
    ASSERT_EQ(cli("update").code, 0);
    const auto uo_before = tarvex::testing::folder_snapshot(uo);
    const auto root_before = tarvex::testing::folder_snapshot(root);
    server.clear_log();
    {
        // Taken in the test process, so the launcher comes as a second holder. The lock is
        // released where held goes out of scope, at the end of this block, and the update after it
        // depends on that.
        auto held = tarvex::lock_profile(tarvex::Paths{root}.open_data_dir().value());
        ASSERT_TRUE(held.has_value()) << held.error().message;
        for (const char* command : {"update", "repair", "play"}) {
            SCOPED_TRACE(command);
            const Outcome r = cli(command);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, std::string("Açılamadı: ") + tarvex::PROFILE_BUSY_MESSAGE + "\n");
        }
        EXPECT_TRUE(server.log().requests.empty());
        EXPECT_EQ(tarvex::testing::folder_snapshot(root), root_before);
        const Outcome status = cli("status");
        EXPECT_EQ(status.code, 0) << status.err;
    }
    const Outcome r = cli("update");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(tarvex::testing::folder_snapshot(uo), uo_before);
}

namespace {

// Paths go in as they were given, not resolved: when the data folder is a link to the player's
// folder, the message still names the link.
std::string overlap_message(const fs::path& uo, const fs::path& data) {
    return "Ultima Online klasörü (" + uo.string() + ") ile başlatıcının veri klasörü (" + data.string() +
           ") aynı ya da iç içe; Ultima Online klasörü veri klasörünün dışında, ayrı bir klasör olmalı";
}

bool requested(const ServerLog& log, const std::string& prefix) {
    return std::any_of(log.requests.begin(), log.requests.end(),
                       [&](const ServerRequest& r) { return r.path.starts_with(prefix); });
}

}  // namespace

// The data folder renamed away and replaced by a link to the player's folder
// or to a folder outside while a console run waits for a request (the
// manifest, a chunk). The run either finishes in the folder it opened, which
// then holds the new files, or fails; the link's target is never written,
// and "Tamam." never stands over a folder the run did not update.
TEST_F(Cli, TheDataFolderSwappedForALinkMidRunChangesNothingOutside) {
    const fs::path outside = tmp.path / "outside";
    write_file(outside / "keep.txt", "outside");
    // These are names the launcher uses in its own data folder. A write that went by path through
    // the link would replace them, and the snapshot would show it.
    write_file(uo / "config.json", "{\"the player's\": true}");
    write_file(uo / "state.json", "{\"the player's\": true}");
    write_file(uo / "client" / "mid1.mul", "the player's");
    struct Case {
        const char* command;
        const char* held;  // the request during which the swap happens
        bool to_uo;
    };
    const Case cases[] = {
        {"update", "chunks/*", true},
        {"update", "chunks/*", false},
        {"play", "chunks/*", true},
        {"repair", "chunks/*", true},
        {"update", "live/manifest.json", true},
        {"repair", "live/manifest.json", false},
        {"play", "live/manifest.json", false},
    };
    const auto uo_before = folder_snapshot(uo);
    const auto outside_before = folder_snapshot(outside);
    const json config = json::parse(read_text(root / "config.json"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " during " + c.held + (c.to_uo ? ", to the player's folder" : ""));
        const std::string hold = "swap-" + std::to_string(n);
        const fs::path moved = home / ("moved-" + std::to_string(n++));
        // A case needs a data folder without an installation, as an installed release would ask
        // for no chunks and the wait below would find nothing.
        if (fs::is_symlink(root))
            fs::remove(root);  // the link of the case before
        else
            fs::remove_all(root);
        write_config(config);
        server.clear_log();
        server.fault(c.held, json::array({{{"hold", hold}}}));
        // Runs on its own thread because cli blocks until the launcher ends, and the launcher is
        // waiting for the answer held here. run.get() waits for it before c and hold go out of
        // scope.
        auto run = std::async(std::launch::async, [&] { return cli(c.command); });
        const std::string prefix = std::string("/") + std::string(c.held).substr(0, std::string(c.held).find('*'));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!requested(server.log(), prefix) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(requested(server.log(), prefix));
        // Both steps come before release, so the launcher gets its answer only when root already
        // points elsewhere. Folders it opened earlier follow the rename, as an open descriptor is
        // bound to the folder and not to its name.
        fs::rename(root, moved);
        fs::create_directory_symlink(c.to_uo ? uo : outside, root);
        server.release(hold);
        const Outcome r = run.get();
        if (r.code == 0) {
            EXPECT_TRUE(r.out.ends_with("\nTamam.\n")) << r.out;
            for (const char* name : {"art.mul", "gumpart.mul"})
                EXPECT_EQ(read_text(moved / "client" / name), read_text(src / name)) << name;
            EXPECT_NE(read_text(moved / "state.json").find("fixture-1"), std::string::npos);
        } else {
            EXPECT_EQ(r.out.find("Tamam."), std::string::npos) << r.out;
            EXPECT_NE(r.err.find("Hata: "), std::string::npos) << r.err;
        }
        EXPECT_TRUE(fs::is_symlink(root));
        EXPECT_EQ(folder_snapshot(uo), uo_before);
        EXPECT_EQ(folder_snapshot(outside), outside_before);
    }
}

// A data folder that is the player's folder (a link to it), that holds it
// (the launcher's own client folder given as the installation) or that lies
// in it: update, repair and play are refused before anything is written, the
// lock file included, and before any request; status reads on and writes
// nothing either.
TEST_F(Cli, ADataFolderThatOverlapsThePlayersFolderIsRefused) {
    ASSERT_EQ(cli("update").code, 0);
    const json config = json::parse(read_text(root / "config.json"));
    struct Case {
        std::string what;
        // Called when the case has its turn, not when the table is built, because the first one
        // deletes root and each of them writes to the player's folder.
        std::function<std::vector<std::string>()> set_up;  // gives the environment
        fs::path uo_dir, data;
    };
    const fs::path inside_uo = uo / "AppData" / "Local" / "Tarvex";
    const Case cases[] = {
        {"the data folder is a link to the player's folder",
         [&] {
             fs::remove_all(root);
             fs::create_directory_symlink(uo, root);
             json c = config;
             c["uo_dir"] = uo.string();
             // Written to the player's folder, which is also what the launcher finds under root
             // through the link, so it reads this config.
             write_file(uo / "config.json", c.dump(2));
             return env();
         },
         uo, root},
        {"the launcher's client folder given as the installation",
         [&] {
             json c = config;
             c["uo_dir"] = (inside_uo / "client").string();
             write_file(inside_uo / "config.json", c.dump(2));
             // The required files are there, so the refusal is owed to the overlap and not to an
             // incomplete installation.
             for (auto name : tarvex::REQUIRED_UO_FILES) write_file(inside_uo / "client" / std::string(name), "x");
             return std::vector<std::string>{"HOME=" + home.string(), "PATH=/usr/bin:/bin",
                                             "LOCALAPPDATA=" + (uo / "AppData" / "Local").string()};
         },
         inside_uo / "client", inside_uo},
        {"the data folder lies in the player's folder",
         [&] {
             json c = config;
             c["uo_dir"] = uo.string();
             write_file(inside_uo / "config.json", c.dump(2));
             return std::vector<std::string>{"HOME=" + home.string(), "PATH=/usr/bin:/bin",
                                             "LOCALAPPDATA=" + (uo / "AppData" / "Local").string()};
         },
         uo, inside_uo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> environment = c.set_up();
        // Taken after set_up, which writes to this folder itself. The data folder is this folder
        // or lies in it in each case, so a stray lock file would show up here, from the status run
        // as well.
        const auto uo_before = folder_snapshot(uo);
        server.clear_log();
        for (const char* command : {"update", "repair", "play"}) {
            SCOPED_TRACE(command);
            const Outcome r = run_launcher({"--cli", command}, environment);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out, "");
            // "Açılamadı" rather than "Hata", and no header: the folders are compared before the
            // run proper begins.
            EXPECT_EQ(r.err, "Açılamadı: " + overlap_message(c.uo_dir, c.data) + "\n");
        }
        EXPECT_TRUE(server.log().requests.empty());
        const Outcome status = run_launcher({"--cli", "status"}, environment);
        EXPECT_EQ(status.code, 0) << status.err;
        EXPECT_EQ(folder_snapshot(uo), uo_before);
    }
}

// A data folder behind a link to an ordinary folder (one kept on another
// disk, say) is updated and played from as before, through the link.
TEST_F(Cli, ADataFolderBehindALinkStillUpdates) {
    const fs::path elsewhere = tmp.path / "disk" / "Tarvex";
    fs::create_directories(elsewhere.parent_path());
    fs::rename(root, elsewhere);
    fs::create_directory_symlink(elsewhere, root);
    const auto uo_before = folder_snapshot(uo);
    for (const char* command : {"update", "play"}) {
        SCOPED_TRACE(command);
        const Outcome r = cli(command);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(r.out.ends_with("\nTamam.\n")) << r.out;
    }
    // Read at the real place, not through root, to show that the link was followed and not
    // replaced.
    for (const char* name : {"art.mul", "gumpart.mul"})
        EXPECT_EQ(read_text(elsewhere / "client" / name), read_text(src / name)) << name;
    EXPECT_TRUE(fs::exists(elsewhere / "state.json"));
    EXPECT_TRUE(fs::is_symlink(root));
    EXPECT_EQ(folder_snapshot(uo), uo_before);
}
