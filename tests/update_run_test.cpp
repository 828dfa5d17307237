// End-to-end update, repair and patch-mode runs against the fixture update
// server. Every test also checks that the player's Ultima Online folder is
// byte for byte what it was before.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "sync/chunk_download.hpp"
#include "chunk/chunk_path.hpp"
#include "base/hex.hpp"
#include "lib/launcher.hpp"
#include "lib/manifest.hpp"
#include "lib/state.hpp"
#include "lib/uo_check.hpp"
#include "platform/path_text.hpp"
#include "support/folder_snapshot.hpp"
#include "support/progress_recorder.hpp"
#include "support/pseudo_random.hpp"
#include "support/update_server.hpp"
#include "sync/progress.hpp"
#include "sync/repair.hpp"
#include "sync/update_plan.hpp"
#include "sync/update_run.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
using namespace tarvex::testing;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

ino_t inode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool same_inode(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Sets or clears the file's immutable flag; false when it cannot be set.
bool set_immutable(const fs::path& p, bool on) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

std::vector<std::string> phases(const std::vector<Progress>& reports) {
    std::vector<std::string> out;
    for (const Progress& p : reports)
        if (out.empty() || out.back() != p.phase) out.push_back(p.phase);
    return out;
}

std::vector<Progress> of_phase(const std::vector<Progress>& reports, const std::string& phase) {
    std::vector<Progress> out;
    for (const Progress& p : reports)
        if (p.phase == phase) out.push_back(p);
    return out;
}

std::string describe(const std::vector<Progress>& reports) {
    std::string out;
    for (const Progress& p : reports)
        out += p.phase + " | " + p.label + " | " + std::to_string(p.done) + "/" + std::to_string(p.total) + "\n";
    return out;
}

int chunk_requests(const tarvex::testing::ServerLog& log) {
    int n = 0;
    for (const auto& r : log.requests)
        if (r.path.starts_with("/chunks/")) ++n;
    return n;
}

class UpdateRun : public ::testing::Test {
protected:
    TempFolder tmp;
    UpdateServer server = UpdateServer::start();
    fs::path uo = tmp.path / "Ultima Online";
    fs::path src = tmp.path / "patch";
    fs::path verdata_src = tmp.path / "verdata";
    fs::path cuo_src = tmp.path / "cuo";
    Launcher launcher;
    tarvex::testing::ProgressRecorder recorder;
    std::map<std::string, std::string> uo_before;
    std::string uo_art;

    void SetUp() override {
        std::uint64_t seed = 1;
        for (auto name : REQUIRED_UO_FILES) write_file(uo / name, random_bytes(1024, seed++));
        uo_art = pseudo_random(2621440, 100);  // several chunks
        write_file(uo / "art.mul", uo_art);
        write_file(uo / "artidx.mul", random_bytes(10240, 101));
        write_file(uo / "ArtLegacyMUL.uop", random_bytes(5120, 102));
        write_file(uo / "map0.mul", random_bytes(102400, 103));
        write_file(uo / "map1.mul", random_bytes(20480, 104));
        write_file(uo / "Statics1.mul", random_bytes(2048, 105));
        write_file(uo / "hues.mul", random_bytes(4096, 106));
        write_file(uo / "Data" / "sub" / "thing.bin", random_bytes(300, 107));
        write_file(uo / "desktop.ini", "[.ShellClassInfo]");
        // Legal names on Linux that a manifest path could not name.
        write_file(uo / "odd:name.mul", "colon");
        write_file(uo / "back\\slash.mul", "backslash");
        uo_before = folder_snapshot(uo);

        // The shard's art.mul differs from the player's in one place, so most
        // of its chunks come from the linked base file.
        std::string art = uo_art;
        for (std::size_t i = 0; i < 64; ++i) art[1572864 + i] ^= 0x5A;
        write_file(src / "art.mul", art);
        write_file(src / "tiledata.mul", random_bytes(307200, 200));
        write_file(src / "Data" / "patched.bin", random_bytes(1000, 201));
        write_file(verdata_src / "verdata.mul", random_bytes(51200, 300));
        write_file(cuo_src / "ClassicUO.exe", "fixture ClassicUO");
        write_file(cuo_src / "Data" / "Client" / "cuo.dll", random_bytes(4000, 400));

        launcher.paths.root = tmp.path / "data";
        fs::create_directories(launcher.paths.root);
        ASSERT_TRUE(launcher.open_dir());
        launcher.config.uo_dir = uo.string();
        launcher.config.base_url = server.base_url();
    }

    void TearDown() override {
        EXPECT_EQ(folder_snapshot(uo), uo_before) << "the Ultima Online folder was changed";
        EXPECT_FALSE(recorder.overlapped) << "progress calls overlapped";
    }

    json publish(json options = json::object()) {
        options["cuo_dir"] = cuo_src.string();
        return server.publish(src, options);
    }

    json verdata_option(bool met) {
        const std::string hues = read_text(uo / "hues.mul");
        return {{"src", verdata_src.string()},
                {"requires", json::array({{{"path", "hues.mul"},
                                           {"size", hues.size()},
                                           {"sha256", met ? sha256_hex(hues) : std::string(64, 'e')}}})}};
    }

    Result<SyncResult> run() { return tarvex::run_update(launcher, recorder.fn()); }

    fs::path client(const std::string& rel) const { return launcher.paths.client_dir() / rel; }

    json state_on_disk() const { return json::parse(read_text(launcher.paths.state_path())); }
};

}  // namespace

TEST_F(UpdateRun, FreshInstall) {
    const json manifest = publish();
    auto result = run();
    ASSERT_TRUE(result.has_value()) << result.error().chain();
    const auto reports = recorder.take();
    SCOPED_TRACE(describe(reports));

    EXPECT_EQ(phases(reports), (std::vector<std::string>{"manifest", "client", "base", "patch", "ready"}));
    ASSERT_GE(reports.size(), 8u);
    EXPECT_EQ(reports[0], (Progress{"manifest", "Güncelleme bilgisi alınıyor", 0, 1}));
    EXPECT_EQ(reports[1], (Progress{"manifest", "fixture-1", 1, 1}));
    const std::uint64_t zip_size = manifest["classicuo"]["platforms"]["win-x64"]["size"];
    const auto client_reports = of_phase(reports, "client");
    ASSERT_GE(client_reports.size(), 3u);
    EXPECT_EQ(client_reports.front(), (Progress{"client", "Tarvex istemcisi indiriliyor", 0, zip_size}));
    EXPECT_EQ(client_reports.back(), (Progress{"client", "Tarvex istemcisi açılıyor", zip_size, zip_size}));
    EXPECT_EQ(client_reports[client_reports.size() - 2], (Progress{"client", "Tarvex istemcisi", zip_size, zip_size}));
    for (std::size_t i = 1; i + 1 < client_reports.size(); ++i) {
        EXPECT_EQ(client_reports[i].label, "Tarvex istemcisi");
        EXPECT_LE(client_reports[i].done, client_reports[i].total);
    }
    const auto base_reports = of_phase(reports, "base");
    ASSERT_FALSE(base_reports.empty());
    EXPECT_EQ(base_reports.back().label, "");
    EXPECT_EQ(base_reports.back().done, base_reports.back().total);

    const auto patch_reports = of_phase(reports, "patch");
    ASSERT_GE(patch_reports.size(), 2u);
    const std::uint64_t total = patch_reports.back().total;
    EXPECT_EQ(patch_reports.back(), (Progress{"patch", "3 dosya güncellendi", total, total}));
    std::uint64_t last = 0;
    for (std::size_t i = 0; i + 1 < patch_reports.size(); ++i) {
        const Progress& p = patch_reports[i];
        EXPECT_TRUE(p.label == "Data/patched.bin" || p.label == "art.mul" || p.label == "tiledata.mul") << p.label;
        EXPECT_EQ(p.total, total);
        EXPECT_GE(p.done, last);
        EXPECT_LE(p.done, total);
        last = p.done;
    }
    EXPECT_EQ(reports.back(), (Progress{"ready", "Hazır", 1, 1}));

    // The installed client.
    for (const char* rel : {"art.mul", "tiledata.mul", "Data/patched.bin"})
        EXPECT_EQ(read_text(client(rel)), read_text(src / rel)) << rel;
    EXPECT_FALSE(same_inode(client("art.mul"), uo / "art.mul"));
    EXPECT_TRUE(same_inode(client("anim.mul"), uo / "anim.mul"));
    EXPECT_TRUE(same_inode(client("Data/sub/thing.bin"), uo / "Data" / "sub" / "thing.bin"));
    for (const char* rel : {"map1.mul", "Statics1.mul", "ArtLegacyMUL.uop", "desktop.ini", "odd:name.mul", "odd",
                            "name.mul", "back\\slash.mul", "back", "slash.mul"})
        EXPECT_FALSE(fs::exists(client(rel))) << rel;
    EXPECT_EQ(result->exe, launcher.paths.classicuo_dir() / "ClassicUO.exe");
    EXPECT_NE(fs::status(result->exe).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_TRUE(fs::exists(launcher.paths.classicuo_dir() / "Data" / "Client" / "cuo.dll"));
    EXPECT_FALSE(fs::exists(launcher.paths.classicuo_dir() / ".download.zip"));
    EXPECT_EQ(result->manifest.patch.size(), 3u);
    EXPECT_FALSE(result->manifest.verdata.has_value());

    // Recorded once, at the end.
    const json state = state_on_disk();
    EXPECT_EQ(state["manifest_generated"], "fixture-1");
    EXPECT_EQ(state["cuo_sha"], manifest["classicuo"]["platforms"]["win-x64"]["sha256"]);
    EXPECT_EQ(state["cuo_version"], "1.0.0");
    EXPECT_EQ(state["base_from"], platform::path_text(uo));
    EXPECT_EQ(state["files"].size(), 3u);
    EXPECT_EQ(state["files"]["art.mul"], manifest["patch"][1]["sha256"]);
    EXPECT_TRUE(fs::exists(launcher.paths.config_path()));

    // Most of art.mul came from the player's copy.
    const auto log = server.log();
    int art_chunks = static_cast<int>(manifest["patch"][1]["chunks"].size());
    ASSERT_GE(art_chunks, 2);
    EXPECT_LT(chunk_requests(log), art_chunks + 2);
}

TEST_F(UpdateRun, UpToDateRerunMakesOneRequestAndFourReports) {
    publish();
    ASSERT_TRUE(run().has_value());
    recorder.take();
    server.clear_log();
    fs::remove(launcher.paths.state_path());
    fs::remove(launcher.paths.config_path());

    auto again = run();
    ASSERT_TRUE(again.has_value()) << again.error().chain();
    EXPECT_EQ(recorder.take(), (std::vector<Progress>{{"manifest", "Güncelleme bilgisi alınıyor", 0, 1},
                                                      {"manifest", "fixture-1", 1, 1},
                                                      {"patch", "Dosyalar güncel", 1, 1},
                                                      {"ready", "Hazır", 1, 1}}));
    const auto log = server.log();
    ASSERT_EQ(log.requests.size(), 1u);
    EXPECT_EQ(log.requests[0].path, "/live/manifest.json");
    EXPECT_TRUE(fs::exists(launcher.paths.state_path()));
    EXPECT_TRUE(fs::exists(launcher.paths.config_path()));
}

TEST_F(UpdateRun, DeltaReleaseFetchesOnlyTheChangedChunks) {
    publish();
    ASSERT_TRUE(run().has_value());
    recorder.take();

    std::string art = read_text(src / "art.mul");
    for (std::size_t i = 0; i < 32; ++i) art[300000 + i] ^= 0x33;
    write_file(src / "art.mul", art);
    const json manifest = publish({{"generated", "fixture-2"}});
    server.clear_log();

    auto result = run();
    ASSERT_TRUE(result.has_value()) << result.error().chain();
    const auto reports = recorder.take();
    SCOPED_TRACE(describe(reports));
    EXPECT_EQ(phases(reports), (std::vector<std::string>{"manifest", "patch", "ready"}));
    const auto patch_reports = of_phase(reports, "patch");
    const std::uint64_t total = patch_reports.back().total;
    EXPECT_EQ(patch_reports.back(), (Progress{"patch", "1 dosya güncellendi", total, total}));
    for (std::size_t i = 0; i + 1 < patch_reports.size(); ++i) EXPECT_EQ(patch_reports[i].label, "art.mul");

    EXPECT_EQ(read_text(client("art.mul")), art);
    const auto log = server.log();
    EXPECT_GE(chunk_requests(log), 1);
    EXPECT_LT(chunk_requests(log), static_cast<int>(manifest["patch"][1]["chunks"].size()));
    EXPECT_EQ(log.count(manifest["classicuo"]["platforms"]["win-x64"]["url"].get<std::string>()), 0);
    EXPECT_EQ(state_on_disk()["manifest_generated"], "fixture-2");
    EXPECT_EQ(state_on_disk()["files"]["art.mul"], manifest["patch"][1]["sha256"]);
}

TEST_F(UpdateRun, PatchModeSwitchBothWays) {
    publish();
    ASSERT_TRUE(run().has_value());
    recorder.take();

    // To verdata: the main set goes, the base files come back in the same run.
    publish({{"generated", "fixture-v"}, {"verdata", verdata_option(true)}});
    auto to_verdata = run();
    ASSERT_TRUE(to_verdata.has_value()) << to_verdata.error().chain();
    auto reports = recorder.take();
    EXPECT_EQ(phases(reports), (std::vector<std::string>{"manifest", "base", "patch", "ready"})) << describe(reports);
    EXPECT_EQ(launcher.state.patch_mode, "verdata");
    EXPECT_EQ(state_on_disk()["patch_mode"], "verdata");
    EXPECT_EQ(state_on_disk()["files"].size(), 1u);
    EXPECT_EQ(read_text(client("verdata.mul")), read_text(verdata_src / "verdata.mul"));
    EXPECT_FALSE(fs::exists(client("tiledata.mul")));
    EXPECT_TRUE(same_inode(client("art.mul"), uo / "art.mul"));  // the player's art.mul, linked
    EXPECT_TRUE(same_inode(client("ArtLegacyMUL.uop"), uo / "ArtLegacyMUL.uop"));
    ASSERT_EQ(to_verdata->manifest.patch.size(), 1u);
    EXPECT_EQ(to_verdata->manifest.patch[0].path, "verdata.mul");

    // Back to full: a patch file replaces the hard-linked base file.
    publish({{"generated", "fixture-f"}, {"verdata", verdata_option(false)}});
    auto to_full = run();
    ASSERT_TRUE(to_full.has_value()) << to_full.error().chain();
    reports = recorder.take();
    EXPECT_EQ(phases(reports), (std::vector<std::string>{"manifest", "base", "patch", "ready"})) << describe(reports);
    EXPECT_EQ(launcher.state.patch_mode, "full");
    EXPECT_EQ(state_on_disk()["files"].size(), 3u);
    EXPECT_FALSE(fs::exists(client("verdata.mul")));
    EXPECT_FALSE(fs::exists(client("ArtLegacyMUL.uop")));
    EXPECT_FALSE(same_inode(client("art.mul"), uo / "art.mul"));
    for (const char* rel : {"art.mul", "tiledata.mul", "Data/patched.bin"})
        EXPECT_EQ(read_text(client(rel)), read_text(src / rel)) << rel;
    EXPECT_EQ(read_text(uo / "art.mul"), uo_art);
}

TEST_F(UpdateRun, FailureInTheMiddleOfTheRebuildKeepsEarlierFilesAndRecordsNoneOfThePlan) {
    publish();
    ASSERT_TRUE(run().has_value());
    recorder.take();
    const json state_before = state_on_disk();
    const std::string config_before = read_text(launcher.paths.config_path());
    // Every save replaces the file by a rename, so an untouched file keeps its inode.
    const ino_t config_inode = inode_of(launcher.paths.config_path());

    // Two files change; a chunk of the later one arrives damaged on every try.
    const std::string patched = pseudo_random(1000, 900);
    write_file(src / "Data" / "patched.bin", patched);
    write_file(src / "tiledata.mul", random_bytes(307200, 901));
    const json manifest = publish({{"generated", "fixture-2"}});
    const std::string bad = manifest["patch"][2]["chunks"][0]["h"];
    server.fault("chunks/*/" + bad + ".zst", json::array({{{"corrupt", "content"}, {"times", -1}}}));

    auto failed = run();
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().message.starts_with("parça bozuk indi: " + bad)) << failed.error().message;
    EXPECT_EQ(read_text(client("Data/patched.bin")), patched);
    // state.json vouches for neither planned file: not for the old content
    // of the one already replaced, nor yet for its new one.
    json expected_state = state_before;
    expected_state["files"].erase("Data/patched.bin");
    expected_state["files"].erase("tiledata.mul");
    EXPECT_EQ(state_on_disk(), expected_state);
    EXPECT_EQ(read_text(launcher.paths.config_path()), config_before);
    EXPECT_EQ(inode_of(launcher.paths.config_path()), config_inode);
    EXPECT_EQ(launcher.state.files.at("Data/patched.bin"), manifest["patch"][0]["sha256"]);  // in memory only
    EXPECT_TRUE(of_phase(recorder.take(), "ready").empty());

    // The next run finishes the job and rebuilds only what is still missing.
    server.clear_faults();
    server.clear_log();
    auto retried = run();
    ASSERT_TRUE(retried.has_value()) << retried.error().chain();
    const auto patch_reports = of_phase(recorder.take(), "patch");
    EXPECT_EQ(patch_reports.back().label, "1 dosya güncellendi");
    EXPECT_EQ(read_text(client("tiledata.mul")), read_text(src / "tiledata.mul"));
    EXPECT_EQ(state_on_disk()["manifest_generated"], "fixture-2");
}

TEST_F(UpdateRun, RepairFindsADamagedFileOfTheRightSize) {
    const json manifest = publish();
    ASSERT_TRUE(run().has_value());
    recorder.take();

    std::string damaged = read_text(client("tiledata.mul"));
    damaged[1234] ^= 1;
    write_file(client("tiledata.mul"), damaged);  // same size, recorded hash still matches
    server.clear_log();

    auto bad = tarvex::repair(launcher, recorder.fn());
    ASSERT_TRUE(bad.has_value()) << bad.error().chain();
    EXPECT_EQ(*bad, 1u);
    const auto reports = recorder.take();
    SCOPED_TRACE(describe(reports));
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[0], (Progress{"patch", "Denetleniyor: Data/patched.bin", 0, 3}));
    EXPECT_EQ(reports[1], (Progress{"patch", "Denetleniyor: art.mul", 1, 3}));
    EXPECT_EQ(reports[2], (Progress{"patch", "Denetleniyor: tiledata.mul", 2, 3}));
    EXPECT_EQ(reports[3], (Progress{"manifest", "Güncelleme bilgisi alınıyor", 0, 1}));
    EXPECT_EQ(phases(std::vector<Progress>(reports.begin() + 3, reports.end())),
              (std::vector<std::string>{"manifest", "base", "patch", "ready"}));
    EXPECT_EQ(of_phase(reports, "patch").back().label, "1 dosya güncellendi");
    EXPECT_EQ(read_text(client("tiledata.mul")), read_text(src / "tiledata.mul"));
    EXPECT_EQ(server.log().count("live/manifest.json"), 2);
    EXPECT_EQ(state_on_disk()["files"].size(), 3u);

    // Everything sound: nothing found, nothing downloaded.
    server.clear_log();
    auto none = tarvex::repair(launcher, recorder.fn());
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(*none, 0u);
    EXPECT_EQ(chunk_requests(server.log()), 0);
    (void)manifest;
}

TEST_F(UpdateRun, RefusesWithoutAFolderOrWithAnIncompleteOne) {
    publish();
    launcher.config.uo_dir.reset();
    auto no_dir = run();
    ASSERT_FALSE(no_dir.has_value());
    EXPECT_EQ(no_dir.error().message, "Önce UO Mondain's Legacy klasörünü seçin");
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_TRUE(server.log().requests.empty());

    // Repair still checks and saves, then fails the same way.
    auto repaired = tarvex::repair(launcher, recorder.fn());
    ASSERT_FALSE(repaired.has_value());
    EXPECT_EQ(repaired.error().message, "Önce UO Mondain's Legacy klasörünü seçin");
    EXPECT_EQ(of_phase(recorder.take(), "patch").size(), 3u);
    EXPECT_TRUE(fs::exists(launcher.paths.state_path()));

    const fs::path empty_uo = tmp.path / "empty";
    fs::create_directories(empty_uo);
    launcher.config.uo_dir = empty_uo.string();
    auto incomplete = run();
    ASSERT_FALSE(incomplete.has_value());
    EXPECT_TRUE(incomplete.error().message.starts_with("Bu klasör Ultima Online Classic Client kurulumu değil"))
        << incomplete.error().message;
    EXPECT_EQ(phases(recorder.take()), std::vector<std::string>{"manifest"});
    EXPECT_FALSE(fs::exists(launcher.paths.classicuo_dir()));
}

TEST_F(UpdateRun, FileRebuiltFromItsOwnChunksOnly) {
    publish();
    ASSERT_TRUE(run().has_value());
    recorder.take();
    server.clear_log();
    launcher.state.files.erase("tiledata.mul");  // right content, but not recorded

    auto result = run();
    ASSERT_TRUE(result.has_value()) << result.error().chain();
    EXPECT_EQ(recorder.take(), (std::vector<Progress>{{"manifest", "Güncelleme bilgisi alınıyor", 0, 1},
                                                      {"manifest", "fixture-1", 1, 1},
                                                      {"patch", "1 dosya güncellendi", 1, 1},
                                                      {"ready", "Hazır", 1, 1}}));
    EXPECT_EQ(server.log().requests.size(), 1u);
    EXPECT_EQ(state_on_disk()["files"].size(), 3u);
}

TEST_F(UpdateRun, RepairAfterAPatchModeChangeCountsTheWholeNewSet) {
    publish();
    ASSERT_TRUE(run().has_value());
    recorder.take();
    publish({{"generated", "fixture-v"}, {"verdata", verdata_option(true)}});

    auto bad = tarvex::repair(launcher, recorder.fn());
    ASSERT_TRUE(bad.has_value()) << bad.error().chain();
    EXPECT_EQ(*bad, 1u);
    const auto reports = recorder.take();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0], (Progress{"patch", "Denetleniyor: verdata.mul", 0, 1}));
    EXPECT_FALSE(fs::exists(client("tiledata.mul")));
    EXPECT_EQ(read_text(client("verdata.mul")), read_text(verdata_src / "verdata.mul"));
    EXPECT_EQ(state_on_disk()["patch_mode"], "verdata");
}

TEST_F(UpdateRun, ANewFolderNeverStandsInForAMissingPatchFile) {
    publish();
    ASSERT_TRUE(run().has_value());
    recorder.take();

    // Another installation whose own tiledata.mul has the patched file's size,
    // chosen after the client's patched copy went missing.
    const fs::path other = tmp.path / "Other UO";
    fs::copy(uo, other, fs::copy_options::recursive);
    write_file(other / "tiledata.mul", random_bytes(read_text(src / "tiledata.mul").size(), 902));
    const auto other_before = folder_snapshot(other);
    fs::remove(client("tiledata.mul"));
    launcher.config.uo_dir = other.string();

    auto result = run();
    ASSERT_TRUE(result.has_value()) << result.error().chain();
    EXPECT_EQ(sha256_hex(read_text(client("tiledata.mul"))), sha256_hex(read_text(src / "tiledata.mul")));
    EXPECT_FALSE(same_inode(client("tiledata.mul"), other / "tiledata.mul"));
    EXPECT_EQ(folder_snapshot(other), other_before);
}

TEST_F(UpdateRun, ARunCutShortAfterTheBaseCopyLeavesNothingTrusted) {
    const json manifest = publish();
    ASSERT_TRUE(run().has_value());
    recorder.take();

    const fs::path other = tmp.path / "Other UO";
    fs::copy(uo, other, fs::copy_options::recursive);
    write_file(other / "tiledata.mul", random_bytes(read_text(src / "tiledata.mul").size(), 903));
    const auto other_before = folder_snapshot(other);
    fs::remove(client("tiledata.mul"));
    launcher.config.uo_dir = other.string();

    // The run places the player's tiledata.mul and then stops (killed before
    // its rebuild begins); the process that follows knows only state.json,
    // which still records the patched file.
    const std::string state_before = read_text(launcher.paths.state_path());
    const std::string first = manifest["patch"][2]["chunks"][0]["h"];
    server.fault("chunks/*/" + first + ".zst", json::array({{{"corrupt", "content"}, {"times", -1}}}));
    ASSERT_FALSE(run().has_value());
    ASSERT_TRUE(same_inode(client("tiledata.mul"), other / "tiledata.mul"));
    write_file(launcher.paths.state_path(), state_before);
    launcher.state = load_state(launcher.dir);
    ASSERT_EQ(launcher.state.files.at("tiledata.mul"), manifest["patch"][2]["sha256"]);

    server.clear_faults();
    auto result = run();
    ASSERT_TRUE(result.has_value()) << result.error().chain();
    EXPECT_EQ(sha256_hex(read_text(client("tiledata.mul"))), sha256_hex(read_text(src / "tiledata.mul")));
    EXPECT_EQ(folder_snapshot(other), other_before);
}

// A link planted in the client folder, or in place of it, that points into
// the player's installation: the run and the repair stop with an error that
// names it, and the installation keeps every file (checked on tear-down).
TEST_F(UpdateRun, ALinkIntoTheInstallationStopsTheRunByName) {
    publish();
    ASSERT_TRUE(run().has_value());
    const fs::path client_dir = launcher.paths.client_dir();
    struct Case {
        std::string what;
        fs::path link, to;
    } cases[] = {
        {"a sub-folder", client_dir / "Data", uo / "Data"},
        {"the client folder", client_dir, uo},
    };
    fs::rename(client_dir, tmp.path / "client-kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(client_dir);
        fs::copy(tmp.path / "client-kept", client_dir, fs::copy_options::recursive);
        fs::remove_all(c.link);
        fs::create_directory_symlink(c.to, c.link);
        // Every file is taken again, from the base copy on.
        launcher.state.base_from.clear();
        launcher.state.files.clear();
        recorder.take();
        const std::string want = c.link.string() + " bir bağlantı, gerçek bir klasör olmalı";
        auto result = run();
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, want);
        auto repaired = tarvex::repair(launcher, recorder.fn());
        ASSERT_FALSE(repaired.has_value());
        EXPECT_EQ(repaired.error().message, want);
        EXPECT_EQ(folder_snapshot(uo), uo_before);
        EXPECT_TRUE(fs::is_symlink(c.link));
    }
}

// A file replaced by a run that never reached its final save must not stay
// recorded with its old digest: a release that goes back to that content
// would otherwise take the new bytes as current.
TEST_F(UpdateRun, ARolledBackReleaseAfterACutShortRunGetsItsOwnBytes) {
    const json v1 = publish();
    ASSERT_TRUE(run().has_value());
    recorder.take();
    const std::string patched_v1 = read_text(src / "Data" / "patched.bin");
    const std::string tiledata_v1 = read_text(src / "tiledata.mul");

    // Release 2 changes two files of the same sizes; the later one cannot be
    // fetched, so the run ends after the first was replaced.
    write_file(src / "Data" / "patched.bin", random_bytes(patched_v1.size(), 910));
    write_file(src / "tiledata.mul", random_bytes(tiledata_v1.size(), 911));
    const json v2 = publish({{"generated", "fixture-2"}});
    const std::string bad = v2["patch"][2]["chunks"][0]["h"];
    server.fault("chunks/*/" + bad + ".zst", json::array({{{"corrupt", "content"}, {"times", -1}}}));
    ASSERT_FALSE(run().has_value());
    ASSERT_EQ(read_text(client("Data/patched.bin")), read_text(src / "Data" / "patched.bin"));
    server.clear_faults();

    // A new process, and the release goes back to version 1.
    write_file(src / "Data" / "patched.bin", patched_v1);
    write_file(src / "tiledata.mul", tiledata_v1);
    publish({{"generated", "fixture-3"}});
    launcher.state = load_state(launcher.dir);
    recorder.take();
    auto result = run();
    ASSERT_TRUE(result.has_value()) << result.error().chain();
    EXPECT_EQ(sha256_hex(read_text(client("Data/patched.bin"))), v1["patch"][0]["sha256"]);
    EXPECT_EQ(sha256_hex(read_text(client("tiledata.mul"))), v1["patch"][2]["sha256"]);
    EXPECT_NE(of_phase(recorder.take(), "patch").back().label, "Dosyalar güncel");
}

// Killed right after the base copy put the player's tiledata.mul where the
// patched one had gone missing: state.json must not still vouch for it.
TEST_F(UpdateRun, AKillAfterTheBaseCopyLeavesNoRecordOfAReplacedFile) {
    const json manifest = publish();
    ASSERT_TRUE(run().has_value());
    const fs::path other = tmp.path / "Other UO";
    fs::copy(uo, other, fs::copy_options::recursive);
    write_file(other / "tiledata.mul", random_bytes(read_text(src / "tiledata.mul").size(), 904));
    const auto other_before = folder_snapshot(other);
    fs::remove(client("tiledata.mul"));
    launcher.config.uo_dir = other.string();

    const pid_t child = ::fork();
    if (child == 0) {
        // The process ends the moment the copy has placed its last file.
        (void)tarvex::run_update(launcher, [&](Progress p) {
            if (p.phase == "base" && p.label.empty()) ::_exit(0);
        });
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run did not reach the end of the base copy";
    ASSERT_TRUE(same_inode(client("tiledata.mul"), other / "tiledata.mul"));
    launcher.state = load_state(launcher.dir);
    EXPECT_FALSE(launcher.state.files.contains("tiledata.mul"));

    auto result = run();
    ASSERT_TRUE(result.has_value()) << result.error().chain();
    EXPECT_EQ(sha256_hex(read_text(client("tiledata.mul"))), manifest["patch"][2]["sha256"]);
    EXPECT_EQ(folder_snapshot(other), other_before);
}

// The launcher's own client folder given as the installation: the run and
// the repair are refused before any report or request, and change nothing.
TEST_F(UpdateRun, TheClientFolderGivenAsTheInstallationIsRefused) {
    publish();
    ASSERT_TRUE(run().has_value());
    launcher.config.uo_dir = launcher.paths.client_dir().string();
    recorder.take();
    server.clear_log();
    const auto before = folder_snapshot(launcher.paths.root);
    const std::string expected = "Ultima Online klasörü (" + launcher.paths.client_dir().string() +
                                 ") ile başlatıcının veri klasörü (" + launcher.paths.root.string() +
                                 ") aynı ya da iç içe; Ultima Online klasörü veri klasörünün dışında, ayrı bir "
                                 "klasör olmalı";
    auto updated = run();
    ASSERT_FALSE(updated.has_value());
    EXPECT_EQ(updated.error().message, expected);
    auto repaired = tarvex::repair(launcher, recorder.fn());
    ASSERT_FALSE(repaired.has_value());
    EXPECT_EQ(repaired.error().message, expected);
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_TRUE(server.log().requests.empty());
    EXPECT_EQ(folder_snapshot(launcher.paths.root), before);
}

// The rebuilds overlap (the next file downloads while the one before is
// written and flushed), yet the chunk requests and the reports come file by
// file in plan order, as one after another would make them, and no more than
// six chunk requests are ever in flight in the whole run.
TEST_F(UpdateRun, OverlappedRebuildsKeepRequestsAndReportsFileByFile) {
    for (int i = 0; i < 3; ++i) write_file(src / "big" / fmt::format("{}.mul", i), random_bytes(3 << 20, 700 + i));
    // Slow chunks, so that a file's writing has downloads to overlap.
    server.fault("chunks/*", json::array({{{"delay_ms", 20}, {"times", -1}}}));
    const json manifest = publish();
    auto result = run();
    ASSERT_TRUE(result.has_value()) << result.error().chain();

    std::map<std::string, int> file_of;  // chunk path -> manifest position
    for (int i = 0; i < static_cast<int>(manifest["patch"].size()); ++i)
        for (const auto& c : manifest["patch"][i]["chunks"]) file_of["/" + chunk_path(c["h"].get<std::string>())] = i;
    std::map<std::string, int> position;
    for (int i = 0; i < static_cast<int>(manifest["patch"].size()); ++i)
        position[manifest["patch"][i]["path"].get<std::string>()] = i;

    const auto log = server.log();
    EXPECT_LE(log.max_in_flight, static_cast<int>(CHUNK_CONCURRENCY));
    int last = -1, seen = 0;
    for (const auto& r : log.requests) {
        if (!r.path.starts_with("/chunks/")) continue;
        ++seen;
        const int f = file_of.at(r.path);
        EXPECT_GE(f, last) << r.path << " arrived after a request of a later file";
        last = f;
    }
    EXPECT_GT(seen, 9);  // the three new files alone have more than nine chunks

    const auto patch_reports = of_phase(recorder.take(), "patch");
    last = -1;
    for (std::size_t i = 0; i + 1 < patch_reports.size(); ++i) {
        const int f = position.at(patch_reports[i].label);
        EXPECT_GE(f, last) << patch_reports[i].label;
        last = f;
    }
    EXPECT_EQ(patch_reports.back().label, "6 dosya güncellendi");
    for (int i = 0; i < 3; ++i) {
        const std::string rel = fmt::format("big/{}.mul", i);
        EXPECT_EQ(read_text(client(rel)), read_text(src / rel));
        EXPECT_EQ(state_on_disk()["files"][rel], manifest["patch"][position.at(rel)]["sha256"]);
    }
}

// A manifest that names one file twice, in two spellings with two contents:
// the file is rebuilt as its first entry, and no record vouches for bytes
// that the file does not hold, on this run nor on the next.
TEST_F(UpdateRun, TwoSpellingsOfOneFileNeverLeaveARecordOfOtherBytes) {
    const json first = publish();
    write_file(src / "tiledata.mul", random_bytes(307200, 999));
    json manifest = publish();
    for (const json& f : first["patch"])
        if (f["path"] == "tiledata.mul") {
            json other = f;
            other["path"] = "./tiledata.mul";
            manifest["patch"].push_back(other);
        }
    server.put("live/manifest.json", manifest.dump());
    const std::string expected = sha256_hex(read_text(src / "tiledata.mul"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto result = run();
        ASSERT_TRUE(result.has_value()) << result.error().chain();
        const std::string held = sha256_hex(read_text(client("tiledata.mul")));
        EXPECT_EQ(held, expected);
        for (const char* key : {"tiledata.mul", "./tiledata.mul"}) {
            if (state_on_disk()["files"].contains(key)) {
                EXPECT_EQ(state_on_disk()["files"][key], held) << key;
            }
        }
    }
}

// A run that fails before it replaces anything leaves state.json byte for
// byte as it was: here a delta whose every chunk download fails, as when the
// network is down.
TEST_F(UpdateRun, ADeltaWhoseDownloadsAllFailLeavesStateJsonAsItWas) {
    publish();
    ASSERT_TRUE(run().has_value());
    std::string art = read_text(src / "art.mul");
    for (std::size_t i = 0; i < 32; ++i) art[300000 + i] ^= 0x33;
    write_file(src / "art.mul", art);
    write_file(src / "tiledata.mul", random_bytes(307200, 920));
    publish({{"generated", "fixture-2"}});
    const std::string state_before = read_text(launcher.paths.state_path());
    const ino_t state_inode = inode_of(launcher.paths.state_path());
    const std::string config_before = read_text(launcher.paths.config_path());
    server.fault("chunks/*", json::array({{{"corrupt", "content"}, {"times", -1}}}));

    auto failed = run();
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().message.starts_with("parça bozuk indi: ")) << failed.error().message;
    EXPECT_EQ(read_text(launcher.paths.state_path()), state_before);
    EXPECT_EQ(inode_of(launcher.paths.state_path()), state_inode);  // not even rewritten
    EXPECT_EQ(read_text(launcher.paths.config_path()), config_before);
}

// What the early saves may write: state.json as it is on disk, less the
// records of files that may be replaced. What the failed run changed in
// memory (the ClassicUO release, base_from, the patch mode, new records)
// stays there and reaches the disk with a later successful save alone.
TEST_F(UpdateRun, AFailedFirstInstallRecordsNothingOnDisk) {
    const json manifest = publish();
    // The two files before tiledata.mul are put in place; it cannot be fetched.
    const std::string bad = manifest["patch"][2]["chunks"][0]["h"];
    server.fault("chunks/*/" + bad + ".zst", json::array({{{"corrupt", "content"}, {"times", -1}}}));

    ASSERT_FALSE(run().has_value());
    EXPECT_EQ(read_text(client("Data/patched.bin")), read_text(src / "Data" / "patched.bin"));
    EXPECT_FALSE(fs::exists(launcher.paths.state_path()));  // nothing to forget, nothing written
    EXPECT_EQ(launcher.state.cuo_version, "1.0.0");
    EXPECT_EQ(launcher.state.base_from, platform::path_text(uo));
    EXPECT_EQ(launcher.state.files.size(), 2u);

    server.clear_faults();
    ASSERT_TRUE(run().has_value());
    EXPECT_EQ(state_on_disk()["cuo_version"], "1.0.0");
    EXPECT_EQ(state_on_disk()["files"].size(), 3u);
}

TEST_F(UpdateRun, ARepairWhoseUpdateFailsLeavesBaseFromEmptyOnDisk) {
    const json manifest = publish();
    ASSERT_TRUE(run().has_value());
    std::string damaged = read_text(client("tiledata.mul"));
    damaged[1234] ^= 1;
    write_file(client("tiledata.mul"), damaged);
    server.fault("chunks/*", json::array({{{"corrupt", "content"}, {"times", -1}}}));

    auto repaired = tarvex::repair(launcher, recorder.fn());
    ASSERT_FALSE(repaired.has_value());
    EXPECT_TRUE(repaired.error().message.starts_with("parça bozuk indi: ")) << repaired.error().message;
    // As the repair's own save left it, whatever its update run did.
    const json state = state_on_disk();
    EXPECT_EQ(state["base_from"], "");
    EXPECT_FALSE(state["files"].contains("tiledata.mul"));
    EXPECT_EQ(state["files"].size(), 2u);
    EXPECT_EQ(launcher.state.base_from, platform::path_text(uo));  // in memory only
    (void)manifest;
}

TEST_F(UpdateRun, AFailedSwitchToVerdataKeepsTheOldModeRecorded) {
    publish();
    ASSERT_TRUE(run().has_value());
    const json before = state_on_disk();
    const json manifest = publish({{"generated", "fixture-v"}, {"verdata", verdata_option(true)}});
    server.fault("chunks/*", json::array({{{"corrupt", "content"}, {"times", -1}}}));

    ASSERT_FALSE(run().has_value());
    EXPECT_EQ(launcher.state.patch_mode, "verdata");  // in memory only
    // The switch removed the installed files and the base copy put the
    // player's files in their place: their records went, nothing else changed.
    json expected = before;
    expected["files"] = json::object();
    EXPECT_EQ(state_on_disk(), expected);
    EXPECT_TRUE(same_inode(client("art.mul"), uo / "art.mul"));

    // A new process makes the change again.
    server.clear_faults();
    launcher.state = load_state(launcher.dir);
    recorder.take();
    ASSERT_TRUE(run().has_value());
    EXPECT_EQ(phases(recorder.take()), (std::vector<std::string>{"manifest", "base", "patch", "ready"}));
    EXPECT_EQ(state_on_disk()["patch_mode"], "verdata");
    EXPECT_EQ(read_text(client("verdata.mul")), read_text(verdata_src / "verdata.mul"));
    (void)manifest;
}

// A later file's reports come only once every file before it has passed its
// digest check: after a file that fails it, none of the next file's reports
// appear, although its chunks may already have been fetched.
TEST_F(UpdateRun, AFileThatFailsItsDigestCheckIsTheLastFileReported) {
    write_file(src / "Data" / "big.mul", random_bytes(24 << 20, 930));  // slow to write
    publish();
    ASSERT_TRUE(run().has_value());
    write_file(src / "Data" / "patched.bin", random_bytes(1000, 931));
    json manifest = publish({{"generated", "fixture-2"}});
    ASSERT_EQ(manifest["patch"][0]["path"], "Data/big.mul");
    ASSERT_EQ(manifest["patch"][1]["path"], "Data/patched.bin");
    manifest["patch"][0]["sha256"] = std::string(64, '0');  // its chunks are right, the whole is not
    server.put("live/manifest.json", manifest.dump());
    const std::string patched_before = read_text(client("Data/patched.bin"));
    recorder.take();

    auto failed = run();
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().message.starts_with("Data/big.mul birleştirmeden sonra hatalı"))
        << failed.error().message;
    const auto reports = recorder.take();
    for (const Progress& p : reports) EXPECT_NE(p.label, "Data/patched.bin") << describe(reports);
    EXPECT_EQ(sha256_hex(read_text(client("Data/patched.bin"))), sha256_hex(patched_before));
}

// A file that fails its digest check while the next file's chunks are on
// their way ends the run at once: the next file's downloads in flight are
// dropped and no other one starts, none of its reports come and it is not
// put in place. The server holds each of that file's chunks for 3 s.
TEST_F(UpdateRun, AFailedDigestCheckStopsTheNextFilesDownloadsAtOnce) {
    publish();
    ASSERT_TRUE(run().has_value());
    write_file(src / "Data" / "a.bin", random_bytes(1000, 960));
    write_file(src / "Data" / "b.bin", random_bytes(24 << 20, 961));  // slow to write
    write_file(src / "Data" / "c.bin", random_bytes(12 << 20, 962));
    json manifest = publish({{"generated", "fixture-2"}});
    ASSERT_EQ(manifest["patch"][1]["path"], "Data/b.bin");
    ASSERT_EQ(manifest["patch"][2]["path"], "Data/c.bin");
    manifest["patch"][1]["sha256"] = std::string(64, '0');  // its chunks are right, the whole is not
    server.put("live/manifest.json", manifest.dump());
    std::set<std::string> c_chunks;
    for (const auto& c : manifest["patch"][2]["chunks"]) {
        const std::string path = chunk_path(c["h"].get<std::string>());
        c_chunks.insert("/" + path);
        server.fault(path, json::array({{{"delay_ms", 3000}, {"times", -1}}}));
    }
    ASSERT_GT(c_chunks.size(), CHUNK_CONCURRENCY);
    recorder.take();
    server.clear_log();

    auto failed = run();
    const auto log = server.log();
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().message.starts_with("Data/b.bin birleştirmeden sonra hatalı")) << failed.error().message;
    std::vector<double> c_starts;
    for (const auto& r : log.requests)
        if (c_chunks.contains(r.path)) c_starts.push_back(r.start);
    // The file's first chunk requests went out while b was written, and no
    // other came after those in flight.
    ASSERT_FALSE(c_starts.empty());
    EXPECT_LE(c_starts.size(), CHUNK_CONCURRENCY);
    EXPECT_LT(log.now - c_starts.front(), 2.0) << "the run went on well after the failure";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int later = 0;
    for (const auto& r : server.log().requests) later += c_chunks.contains(r.path) ? 1 : 0;
    EXPECT_EQ(later, static_cast<int>(c_starts.size()));

    const auto reports = recorder.take();
    for (const Progress& p : reports) EXPECT_NE(p.label, "Data/c.bin") << describe(reports);
    EXPECT_EQ(read_text(client("Data/a.bin")), read_text(src / "Data" / "a.bin"));
    EXPECT_FALSE(fs::exists(client("Data/b.bin")));
    EXPECT_FALSE(fs::exists(client("Data/c.bin")));
    EXPECT_FALSE(fs::exists(client("Data/c.bin.part")));
}

// A target that cannot be replaced (immutable, which even root cannot rename
// over) fails its file's rename with the system's text: no report of a file
// after it comes, nothing after it is put in place, and the next run, with
// the target freed, finishes the update.
TEST_F(UpdateRun, NoReportNorFileAfterOneWhoseRenameFailed) {
    publish();
    ASSERT_TRUE(run().has_value());
    const std::vector<std::string> order{"Data/patched.bin", "art.mul", "tiledata.mul"};
    std::uint64_t seed = 970;
    for (std::size_t failing : {0u, 1u}) {
        SCOPED_TRACE(order[failing]);
        for (const std::string& rel : {"Data/patched.bin", "tiledata.mul"})
            write_file(src / rel, random_bytes(fs::file_size(src / rel), seed++));
        std::string art = read_text(src / "art.mul");
        for (std::size_t i = 0; i < 64; ++i) art[1 << 20 | i] ^= static_cast<char>(seed);
        write_file(src / "art.mul", art);
        const json manifest = publish({{"generated", fmt::format("fixture-{}", seed++)}});
        for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(manifest["patch"][i]["path"], order[i]);
        std::map<std::string, std::string> held;
        for (const std::string& rel : order) held[rel] = sha256_hex(read_text(client(rel)));
        const fs::path stuck = client(order[failing]);
        ASSERT_FALSE(same_inode(stuck, uo / order[failing]));
        if (!set_immutable(stuck, true)) GTEST_SKIP() << "the file system cannot make a file immutable here";
        recorder.take();

        auto failed = run();
        set_immutable(stuck, false);
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().message, std::strerror(EPERM));
        const auto reports = recorder.take();
        for (std::size_t i = 0; i < order.size(); ++i) {
            const bool placed = i < failing;
            EXPECT_EQ(sha256_hex(read_text(client(order[i]))),
                      placed ? manifest["patch"][i]["sha256"].get<std::string>() : held[order[i]])
                << order[i];
            if (i > failing)
                for (const Progress& p : reports) EXPECT_NE(p.label, order[i]) << describe(reports);
        }
        ASSERT_TRUE(run().has_value());
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(sha256_hex(read_text(client(order[i]))), manifest["patch"][i]["sha256"]) << order[i];
    }
}

// Files take their targets' places in plan order, and none after one that
// failed: the first file's target becomes a folder while it is written, so
// it cannot be put in place, and the file after it is not put in place either.
TEST_F(UpdateRun, NoFileIsPutInPlaceAfterOneThatCouldNotBe) {
    write_file(src / "Data" / "big.mul", random_bytes(24 << 20, 940));
    publish();
    ASSERT_TRUE(run().has_value());
    std::string big = read_text(src / "Data" / "big.mul");
    for (std::size_t i = 0; i < 64; ++i) big[(12 << 20) + i] ^= 0x44;
    write_file(src / "Data" / "big.mul", big);
    write_file(src / "Data" / "patched.bin", random_bytes(1000, 941));
    publish({{"generated", "fixture-2"}});
    const std::string patched_before = read_text(client("Data/patched.bin"));
    const std::string state_before = read_text(launcher.paths.state_path());

    bool made = false;
    auto failed = tarvex::run_update(launcher, [&](Progress p) {
        if (p.phase == "patch" && p.label == "Data/big.mul" && !made) {
            made = true;
            fs::remove(client("Data/big.mul"));
            fs::create_directory(client("Data/big.mul"));
        }
    });
    ASSERT_TRUE(made);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, "Data/big.mul bir klasör, yerine dosya yazılmaz");
    EXPECT_EQ(sha256_hex(read_text(client("Data/patched.bin"))), sha256_hex(patched_before));
    EXPECT_FALSE(fs::exists(client("Data/patched.bin.part")));
    EXPECT_FALSE(fs::exists(client("Data/big.mul.part")));
    // Nothing was replaced, so nothing was forgotten on disk.
    EXPECT_EQ(read_text(launcher.paths.state_path()), state_before);
    fs::remove(client("Data/big.mul"));
}

// One file named under two spellings is rebuilt once and recorded under
// both, so the next run and the plan find it current, whether the two
// entries agree or not (the first one's content is what the file holds).
TEST_F(UpdateRun, AFileUnderTwoSpellingsIsCurrentAfterItsRebuild) {
    const json v1 = publish();
    ASSERT_TRUE(run().has_value());
    std::uint64_t seed = 950;
    for (bool same : {true, false}) {
        SCOPED_TRACE(same ? "two equal entries" : "two contents");
        write_file(src / "tiledata.mul", random_bytes(307200, seed++));
        json manifest = publish({{"generated", fmt::format("fixture-{}", seed)}});
        json other;
        for (const json& f : (same ? manifest : v1)["patch"])
            if (f["path"] == "tiledata.mul") other = f;
        other["path"] = "./tiledata.mul";
        manifest["patch"].push_back(other);
        server.put("live/manifest.json", manifest.dump());

        ASSERT_TRUE(run().has_value());
        const std::string want = sha256_hex(read_text(src / "tiledata.mul"));
        EXPECT_EQ(sha256_hex(read_text(client("tiledata.mul"))), want);
        EXPECT_EQ(state_on_disk()["files"]["tiledata.mul"], want);
        EXPECT_EQ(state_on_disk()["files"]["./tiledata.mul"], want);

        recorder.take();
        server.clear_log();
        ASSERT_TRUE(run().has_value());
        EXPECT_EQ(of_phase(recorder.take(), "patch"), (std::vector<Progress>{{"patch", "Dosyalar güncel", 1, 1}}));
        EXPECT_EQ(chunk_requests(server.log()), 0);
        const auto decoded = Manifest::from_json(manifest.dump());
        ASSERT_TRUE(decoded.has_value());
        const auto client = platform::open_root(launcher.paths.client_dir()).value();
        const UpdatePlan plan = plan_update(*decoded, &client, client.path, launcher.state).plan;
        EXPECT_TRUE(plan.files.empty());
        EXPECT_EQ(plan.download_bytes, 0u);
    }
}
