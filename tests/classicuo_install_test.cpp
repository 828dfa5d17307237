/*
 * Runs the ClassicUO install step against a local update server and a temporary data folder. A zip
 * is built on disk, served, and named in an in-memory manifest with its digest and size;
 * ensure_classicuo then downloads, verifies and unpacks it. The tests look at the returned path,
 * the folder, launcher.state, the collected progress reports and the server's request log. Each
 * test starts from a fresh fixture, but the installs within one test share its state, reports and
 * folder, so the order of steps inside a test matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "base/hex.hpp"
#include "lib/launcher.hpp"
#include "lib/state.hpp"
#include "support/update_server.hpp"
#include "support/zip_builder.hpp"
#include "sync/classicuo_install.hpp"
#include "sync/sync_client.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
using namespace tarvex::testing;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Members are built top to bottom, and client needs the address of the running server, so server
// has to stay declared before it.
class ClassicUoInstall : public ::testing::Test {
protected:
    TempFolder tmp;
    UpdateServer server = UpdateServer::start();
    SyncClient client = SyncClient::for_base(server.base_url());
    Launcher launcher;
    Manifest manifest;
    std::vector<Progress> reports;
    // Holds this, so it appends to the reports of this very fixture. Reports pile up over the
    // installs of a test until it clears them.
    ProgressFn progress = [this](Progress p) { reports.push_back(std::move(p)); };
    std::string zip_bytes;

    void SetUp() override {
        launcher.paths.root = tmp.path / "data";
        ASSERT_TRUE(launcher.open_dir());
        manifest.shard.name = "Tarvex";
        manifest.classicuo.version = "1.2.3";
        publish_zip({{"ClassicUO.exe", "MZ fixture"}, {"Data/x.dll", std::string(100000, 'x')}});
    }

    // Puts an archive on the server and names it in the manifest.
    void publish_zip(const std::vector<tarvex::testing::ZipEntry>& entries) {
        // Each call replaces the archive before it. Digest and size come from the same bytes the
        // server is given; a test that wants a mismatch edits the manifest entry afterwards. The
        // version is left as it is.
        const fs::path local = tmp.path / "cuo.zip";
        write_zip(local, entries);
        zip_bytes = read_text(local);
        server.put("classicuo/cuo.zip", zip_bytes);
        manifest.classicuo.platforms["win-x64"] =
            Artifact{"/classicuo/cuo.zip", sha256_hex(zip_bytes), zip_bytes.size()};
    }

    // The ClassicUO folder opened as a run opens it.
    Result<fs::path> install(const Manifest& m) {
        const auto dirs = TRY(tarvex::open_own_dirs(launcher.dir));
        return ensure_classicuo(launcher, m, client, progress, dirs.classicuo);
    }
    Result<fs::path> install() { return install(manifest); }
    fs::path cuo_dir() const { return launcher.paths.classicuo_dir(); }
    const Artifact& artifact() { return manifest.classicuo.platforms["win-x64"]; }
};

}  // namespace

TEST_F(ClassicUoInstall, DownloadsVerifiesUnpacksAndRecords) {
    auto exe = install();
    ASSERT_TRUE(exe.has_value()) << exe.error().chain();
    EXPECT_EQ(*exe, cuo_dir() / "ClassicUO.exe");
    EXPECT_NE(fs::status(*exe).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(read_text(cuo_dir() / "Data" / "x.dll"), std::string(100000, 'x'));
    EXPECT_FALSE(fs::exists(cuo_dir() / ".download.zip"));
    EXPECT_EQ(launcher.state.cuo_version, "1.2.3");
    EXPECT_EQ(launcher.state.cuo_sha, artifact().sha256);

    const std::uint64_t size = zip_bytes.size();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), (Progress{"client", "Tarvex istemcisi indiriliyor", 0, size}));
    EXPECT_EQ(reports.back(), (Progress{"client", "Tarvex istemcisi açılıyor", size, size}));
    EXPECT_EQ(reports[reports.size() - 2], (Progress{"client", "Tarvex istemcisi", size, size}));
    std::uint64_t last = 0;
    // Leaves out the opening and the unpacking report, both checked above. With last starting at
    // 0, a piece report with no new bytes, or one that repeats a count, fails the test.
    for (std::size_t i = 1; i + 1 < reports.size(); ++i) {
        EXPECT_EQ(reports[i].label, "Tarvex istemcisi");
        EXPECT_GT(reports[i].done, last);
        last = reports[i].done;
    }
    const auto log = server.log();
    ASSERT_EQ(log.requests.size(), 1u);
    EXPECT_EQ(log.requests[0].path, "/classicuo/cuo.zip");
}

TEST_F(ClassicUoInstall, SkipsWhenCurrentAndReinstallsWhenTheExecutableIsGone) {
    ASSERT_TRUE(install().has_value());
    reports.clear();
    server.clear_log();
    { std::ofstream(cuo_dir() / "settings.json") << "{}"; }

    auto again = install();
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(server.log().requests.empty());

    // Version and digest on record still match the manifest, so the missing file alone has to
    // bring about the second download.
    fs::remove(cuo_dir() / "ClassicUO.exe");
    auto reinstalled = install();
    ASSERT_TRUE(reinstalled.has_value()) << reinstalled.error().chain();
    EXPECT_TRUE(fs::exists(cuo_dir() / "ClassicUO.exe"));
    EXPECT_EQ(server.log().requests.size(), 1u);
    EXPECT_EQ(read_text(cuo_dir() / "settings.json"), "{}");  // files the archive does not name stay

    // A release whose executable sits in a sub-folder is found there.
    manifest.classicuo.version = "2.0.0";
    publish_zip({{"bin/ClassicUO.exe", "MZ 2"}});
    // Unpacking keeps files the archive does not name, so the old top-level executable would stay
    // and could be found in place of the nested one.
    fs::remove(cuo_dir() / "ClassicUO.exe");
    auto nested = install();
    ASSERT_TRUE(nested.has_value()) << nested.error().chain();
    EXPECT_EQ(*nested, cuo_dir() / "bin" / "ClassicUO.exe");
    EXPECT_EQ(launcher.state.cuo_version, "2.0.0");
}

TEST_F(ClassicUoInstall, Failures) {
    const std::string good_sha = artifact().sha256;

    // Digest mismatch, also for a digest written in upper case.
    for (std::string wrong : {std::string(64, 'a'), good_sha}) {
        // Turns a digest such as 3fa0 into 3FA0: the same number, yet refused, so the comparison
        // is by exact text. The message quotes the digest as the manifest spells it.
        if (wrong == good_sha)
            for (char& c : wrong) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        manifest.classicuo.platforms["win-x64"].sha256 = wrong;
        auto bad = install();
        ASSERT_FALSE(bad.has_value());
        EXPECT_EQ(bad.error().message,
                  "İstemci arşivi bozuk indi (1.2.3, beklenen " + wrong + ", çıkan " + good_sha + ")");
        EXPECT_FALSE(fs::exists(cuo_dir() / ".download.zip"));
        EXPECT_FALSE(fs::exists(cuo_dir() / "ClassicUO.exe"));
        EXPECT_EQ(launcher.state.cuo_sha, "");
    }
    manifest.classicuo.platforms["win-x64"].sha256 = good_sha;

    // The server refuses: no archive file is made.
    server.fault("classicuo/cuo.zip", json::array({{{"status", 404}}}));
    auto refused = install();
    ASSERT_FALSE(refused.has_value());
    EXPECT_FALSE(refused.error().message.empty());
    EXPECT_FALSE(fs::exists(cuo_dir() / ".download.zip"));
    EXPECT_EQ(reports.back().label, "Tarvex istemcisi indiriliyor");

    // The body breaks off: the partial archive stays for the next attempt to empty.
    server.fault("classicuo/cuo.zip", json::array({{{"cut", 50}}}));
    auto cut = install();
    ASSERT_FALSE(cut.has_value());
    EXPECT_TRUE(fs::exists(cuo_dir() / ".download.zip"));
    // Succeeds only if the leftover is emptied first, since bytes appended to it would give
    // another digest. The fault was used up by the run before.
    ASSERT_TRUE(install().has_value());
    EXPECT_FALSE(fs::exists(cuo_dir() / ".download.zip"));

    // No build for the platform.
    Manifest other = manifest;
    // The client is installed and recorded under this same version by now, so a missing platform
    // entry is an error even then.
    other.classicuo.platforms.clear();
    other.classicuo.platforms["linux-x64"] = artifact();
    reports.clear();
    auto none = install(other);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().message, "Bu yayında win-x64 için istemci derlemesi yok");
    EXPECT_TRUE(reports.empty());
}

TEST_F(ClassicUoInstall, ArchiveWithoutExecutableAndLargerThanAnnounced) {
    publish_zip({{"readme.txt", std::string(50000, 'r')}});
    // The digest stays right, and a wrong size alone does not stop the unpacking.
    manifest.classicuo.platforms["win-x64"].size = 10;  // the server sends more
    auto exe = install();
    ASSERT_FALSE(exe.has_value());
    EXPECT_EQ(exe.error().message, "İstemci arşivinde çalıştırılabilir dosya bulunamadı");
    EXPECT_EQ(launcher.state.cuo_sha, artifact().sha256);  // recorded before the search
    EXPECT_TRUE(fs::exists(cuo_dir() / "readme.txt"));
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().total, 10u);
    for (std::size_t i = 1; i + 1 < reports.size(); ++i) {
        // The total follows the count once that passes the announced size: 4 bytes done would show
        // 4 of 10, 40 bytes done 40 of 40, so the share stays within 100%.
        EXPECT_EQ(reports[i].total, std::max<std::uint64_t>(10, reports[i].done));
    }
    EXPECT_EQ(reports.back(), (Progress{"client", "Tarvex istemcisi açılıyor", 10, 10}));
}

// An install cut short must not leave state.json vouching for the release it
// was replacing: a manifest that names that release again gets it unpacked
// again instead of a mix of both.
TEST_F(ClassicUoInstall, AnInstallCutShortIsNotTakenForThePreviousRelease) {
    ASSERT_TRUE(install().has_value());
    const Manifest v1 = manifest;
    const std::string v1_zip = zip_bytes;
    // Puts the version 1 record on disk, where a restart would read it. The failed install below
    // has to make that record stop counting.
    ASSERT_TRUE(save_state(launcher.state, launcher.dir));

    // Release 2 replaces Data/x.dll and then fails on a folder where a file belongs.
    fs::create_directories(cuo_dir() / "blocked.dll");
    publish_zip({{"ClassicUO.exe", "MZ fixture 2"}, {"Data/x.dll", std::string(100000, 'y')}, {"blocked.dll", "b"}});
    manifest.classicuo.version = "1.2.4";
    ASSERT_FALSE(install().has_value());
    // Proves the mix exists: the file listed before the blocked one is already release 2. Without
    // it the rest of the test would show nothing.
    ASSERT_EQ(read_text(cuo_dir() / "Data/x.dll"), std::string(100000, 'y'));

    // A new process; the release goes back to version 1.
    fs::remove(cuo_dir() / "blocked.dll");
    // Drops what is in memory, so what the failed install left in state.json decides the next run.
    launcher.state = load_state(launcher.dir);
    manifest = v1;
    server.put("classicuo/cuo.zip", v1_zip);
    reports.clear();
    auto exe = install();
    ASSERT_TRUE(exe.has_value()) << exe.error().message;
    EXPECT_EQ(read_text(cuo_dir() / "Data/x.dll"), std::string(100000, 'x'));
    EXPECT_EQ(launcher.state.cuo_sha, v1.classicuo.platforms.at("win-x64").sha256);
    EXPECT_FALSE(reports.empty());
}

// A link planted at the download's name is removed, never written through.
TEST_F(ClassicUoInstall, TheDownloadNeverWritesThroughALink) {
    const fs::path uo = tmp.path / "Ultima Online";
    fs::create_directories(uo);
    { std::ofstream(uo / "anim.mul") << "player's anim"; }
    fs::create_directories(cuo_dir());
    fs::create_symlink(uo / "anim.mul", cuo_dir() / ".download.zip");
    ASSERT_TRUE(install().has_value());
    EXPECT_EQ(read_text(uo / "anim.mul"), "player's anim");
    // A single entry means nothing was added beside anim.mul, such as an archive under another
    // name.
    EXPECT_EQ(std::distance(fs::directory_iterator(uo), fs::directory_iterator()), 1);
}
