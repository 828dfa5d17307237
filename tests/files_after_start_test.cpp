// What the launcher does with its files after a run has started: its own
// folders replaced by links mid-run, special files (FIFOs) where it reads, and
// a client file that is a link, seen the same way by status and the update.
// Every case hashes the player's folder and a folder outside before and after.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "launch/cuo_settings.hpp"
#include "lib/config.hpp"
#include "lib/launcher.hpp"
#include "lib/state.hpp"
#include "lib/manifest.hpp"
#include "lib/uo_check.hpp"
#include "main/play.hpp"
#include "platform/beneath.hpp"
#include "platform/file_hash.hpp"
#include "platform/file_read.hpp"
#include "platform/ico_image.hpp"
#include "platform/mapped_file.hpp"
#include "platform/whole_file.hpp"
#include "support/folder_snapshot.hpp"
#include "support/pseudo_random.hpp"
#include "support/temp_folder.hpp"
#include "support/update_server.hpp"
#include "sync/pending_update.hpp"
#include "sync/repair.hpp"
#include "sync/update_run.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace tarvex::testing;

namespace {

// Reports where it runs and what it finds there, in its log.
const char* kOurGame =
    "#!/bin/sh\n"
    "echo \"our game in $(pwd -P)\"\n"
    "echo \"settings.json: $(wc -c < settings.json) bytes\"\n"
    "echo done\n";

// The game of a copy elsewhere: it must never be started.
const char* kOtherGame =
    "#!/bin/sh\n"
    "echo started > started-copy\n"
    "echo \"the copy's game\"\n"
    "echo done\n";

// Runs `work` in a child process: false when it has not ended within the
// time (it is then killed), so that a call that blocks for ever fails the
// test instead of hanging it.
bool ends_in_time(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
}

bool still_a_fifo(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

void make_fifo(const fs::path& p) {
    fs::create_directories(p.parent_path());
    ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
}

// The game's log once the game has finished writing it.
std::string wait_for_game_log(const fs::path& log) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string text;
    while (std::chrono::steady_clock::now() < until) {
        text = read_text(log);
        if (text.ends_with("done\n")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return text;
}

struct FilesAfterStart : ::testing::Test {
    TempFolder tmp;
    fs::path uo = tmp.path / "Ultima Online";
    fs::path outside = tmp.path / "outside";
    fs::path src = tmp.path / "src";
    UpdateServer server = UpdateServer::start();
    json manifest;
    tarvex::Launcher launcher;
    std::map<std::string, std::string> uo_before, outside_before;

    void SetUp() override {
        ::unsetenv("DISPLAY");  // no icon thread to wait for
        for (auto name : tarvex::REQUIRED_UO_FILES) write_file(uo / std::string(name), "uo:" + std::string(name));
        write_file(uo / "settings.json", "{\"the player's\": true}");
        write_file(src / "art.mul", splitmix_bytes(2'600'000, 1));  // several chunks
        write_file(src / "gumpart.mul", splitmix_bytes(3'000, 2));
        manifest = server.publish(src, {{"cuo_files", {{"ClassicUO.exe", kOurGame}}}});
        // A copy of a ClassicUO folder outside the data folder.
        write_file(outside / "ClassicUO" / "ClassicUO.exe", kOtherGame);
        fs::permissions(outside / "ClassicUO" / "ClassicUO.exe", fs::perms::owner_all);
        write_file(outside / "ClassicUO" / "settings.json", "{\"the copy's\": true}");
        fs::create_directories(outside / "logs");
        use_data_folder(tmp.path / "data");
    }

    void use_data_folder(const fs::path& root) {
        launcher = tarvex::Launcher{};
        launcher.paths.root = root;
        ASSERT_TRUE(launcher.open_dir());
        ASSERT_TRUE(tarvex::ensure_own_dirs(launcher.dir));
        launcher.config.uo_dir = uo.string();
        launcher.config.base_url = server.base_url();
    }

    // Taken once the test has planted what it needs outside.
    void snapshot() {
        uo_before = folder_snapshot(uo);
        outside_before = folder_snapshot(outside);
    }

    void TearDown() override {
        EXPECT_EQ(folder_snapshot(uo), uo_before) << "the player's folder changed";
        EXPECT_EQ(folder_snapshot(outside), outside_before) << "a folder outside changed";
    }

    fs::path data(const std::string& rel) const { return launcher.paths.root / rel; }
};

// One of the data folder's own folders replaced by a link while a play run
// goes on: the folder is moved aside (still inside the data folder) and a
// link to the player's folder or to a copy outside takes its name. The rest
// of the run, the settings, the icons, the log and the game stay with the
// folder the run opened.
TEST_F(FilesAfterStart, AFolderSwappedForALinkDuringPlayLeadsNothingOutside) {
    struct Case {
        std::string what;
        std::string folder;  // "ClassicUO" or "logs"
        fs::path to;         // the link's target
        std::string moment;  // the report before which the swap happens
    };
    const Case cases[] = {
        {"ClassicUO to the player's folder as the archive download starts", "ClassicUO", uo,
         "Tarvex istemcisi indiriliyor"},
        {"ClassicUO to a copy outside once the update is done", "ClassicUO", outside / "ClassicUO", "Hazır"},
        {"logs to the player's folder as the archive download starts", "logs", uo, "Tarvex istemcisi indiriliyor"},
        {"logs to a folder outside once the update is done", "logs", outside / "logs", "Hazır"},
    };
    snapshot();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use_data_folder(tmp.path / ("data-" + std::to_string(n++)));
        const fs::path moved = data("cache") / (c.folder + "-moved");
        bool swapped = false;
        auto played = tarvex::play(launcher, [&](const tarvex::Progress& p) {
            if (swapped || p.label != c.moment) return;
            fs::rename(data(c.folder), moved);
            fs::create_directory_symlink(c.to, data(c.folder));
            swapped = true;
        });
        ASSERT_TRUE(swapped);
        if (!played) {
            ADD_FAILURE() << played.error().message;
            continue;
        }

        const fs::path cuo = c.folder == "ClassicUO" ? moved : data("ClassicUO");
        const fs::path logs = c.folder == "logs" ? moved : data("logs");
        const std::string log = wait_for_game_log(logs / "classicuo.log");
        EXPECT_EQ(log, "our game in " + fs::canonical(cuo).string() + "\nsettings.json: " +
                           std::to_string(read_text(cuo / "settings.json").size()) + " bytes\ndone\n");
        for (const char* name : {"ClassicUO.exe", "settings.json", "tarvex-icon.png", "tarvex-icon.ico"})
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cuo / name))) << name;
        EXPECT_FALSE(fs::exists(cuo / ".download.zip"));
        EXPECT_TRUE(fs::is_symlink(data(c.folder)));
        EXPECT_EQ(folder_snapshot(uo), uo_before);
        EXPECT_EQ(folder_snapshot(outside), outside_before);
    }
}

// The data folder itself renamed away and replaced by a link to the player's
// folder or to a folder outside while a run goes on. The run carries on in
// the folder it opened: it succeeds there, every file of it (the rebuilt
// data, config.json, state.json, the game's folders) lands there, and the
// link's target gets nothing.
TEST_F(FilesAfterStart, TheDataFolderSwappedForALinkDuringARunLeadsNothingOutside) {
    write_file(uo / "config.json", "{\"the player's\": true}");
    write_file(uo / "state.json", "{\"the player's\": true}");
    write_file(uo / "client" / "mid1.mul", "the player's");
    struct Case {
        std::string what;
        std::string run;     // "play", "update" or "repair"
        fs::path to;         // the link's target
        std::string moment;  // the report before which the swap happens
    };
    const Case cases[] = {
        {"play, to the player's folder, at the first chunk", "play", uo, "art.mul"},
        {"update, to a folder outside, at the first chunk", "update", outside, "art.mul"},
        {"update, to the player's folder, before the manifest", "update", uo, "Güncelleme bilgisi alınıyor"},
        {"repair, to the player's folder, at its check", "repair", uo, "Denetleniyor: art.mul"},
        {"repair, to a folder outside, at the archive", "repair", outside, "Tarvex istemcisi indiriliyor"},
    };
    snapshot();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = tmp.path / ("data-" + std::to_string(n));
        const fs::path moved = tmp.path / ("moved-" + std::to_string(n++));
        use_data_folder(root);
        bool swapped = false;
        const auto swap = [&](const tarvex::Progress& p) {
            if (swapped || p.label != c.moment) return;
            fs::rename(root, moved);
            fs::create_directory_symlink(c.to, root);
            swapped = true;
        };
        tarvex::Status done;
        if (c.run == "play") {
            done = tarvex::play(launcher, swap);
        } else if (c.run == "update") {
            if (auto r = tarvex::run_update(launcher, swap); !r) done = std::unexpected(std::move(r.error()));
        } else if (auto r = tarvex::repair(launcher, swap); !r) {
            done = std::unexpected(std::move(r.error()));
        }
        ASSERT_TRUE(swapped);
        ASSERT_TRUE(done.has_value()) << done.error().message;
        for (const char* name : {"art.mul", "gumpart.mul"})
            EXPECT_EQ(read_text(moved / "client" / name), read_text(src / name)) << name;
        const auto opened = tarvex::platform::open_root(moved).value();
        EXPECT_EQ(tarvex::load_state(opened).files.size(), 2u);
        EXPECT_EQ(tarvex::load_config(opened).value().uo_dir, uo.string());
        EXPECT_TRUE(fs::is_regular_file(moved / "ClassicUO" / "ClassicUO.exe"));
        EXPECT_TRUE(fs::is_symlink(root));
        EXPECT_EQ(folder_snapshot(uo), uo_before);
        EXPECT_EQ(folder_snapshot(outside), outside_before);
        if (c.run == "play") wait_for_game_log(moved / "logs" / "classicuo.log");
    }
}

// A FIFO, or a link to one, at a client file: status and the update neither
// block nor read it; the update rebuilds a regular file in its place and
// leaves the FIFO outside alone.
TEST_F(FilesAfterStart, AFifoAtAClientFileIsRebuiltOverWithoutBlocking) {
    make_fifo(data("client/art.mul"));
    make_fifo(outside / "pipe");
    fs::create_symlink(outside / "pipe", data("client/gumpart.mul"));
    snapshot();

    ASSERT_TRUE(ends_in_time([&] { (void)tarvex::pending_update(launcher); })) << "status blocked";
    auto pending = tarvex::pending_update(launcher);
    ASSERT_TRUE(pending.has_value()) << pending.error().message;
    EXPECT_EQ(pending->plan.files, (std::vector<std::string>{"art.mul", "gumpart.mul"}));
    EXPECT_EQ(pending->plan.local_bytes, 0u);

    ASSERT_TRUE(ends_in_time([&] { (void)tarvex::run_update(launcher, [](const tarvex::Progress&) {}); }))
        << "the update blocked";
    auto run = tarvex::run_update(launcher, [](const tarvex::Progress&) {});
    ASSERT_TRUE(run.has_value()) << run.error().message;
    for (const char* name : {"art.mul", "gumpart.mul"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data("client") / name))) << name;
        EXPECT_EQ(read_text(data("client") / name), read_text(src / name)) << name;
    }
    EXPECT_TRUE(still_a_fifo(outside / "pipe"));
}

// A settings.json that is no regular file (a FIFO, or a link to one) reads as
// one that cannot be read: the merge starts from an empty object, at once.
TEST_F(FilesAfterStart, ASettingsFileThatIsAFifoReadsAsUnreadable) {
    const fs::path cuo = data("ClassicUO");
    const auto cuo_dir = tarvex::platform::open_root(cuo, tarvex::platform::MissingDirs::create).value();
    make_fifo(outside / "pipe");
    snapshot();
    const tarvex::Manifest parsed = *tarvex::Manifest::from_json(manifest.dump());
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link to a FIFO" : "a FIFO");
        fs::remove(cuo / "settings.json");
        if (link)
            fs::create_symlink(outside / "pipe", cuo / "settings.json");
        else
            make_fifo(cuo / "settings.json");
        ASSERT_TRUE(ends_in_time([&] {
            (void)tarvex::write_cuo_settings(cuo_dir, data("client"), parsed, std::nullopt, std::nullopt);
        })) << "the merge blocked";
        // The child replaced it: planted again for the call checked here.
        fs::remove(cuo / "settings.json");
        if (link)
            fs::create_symlink(outside / "pipe", cuo / "settings.json");
        else
            make_fifo(cuo / "settings.json");
        auto written = tarvex::write_cuo_settings(cuo_dir, data("client"), parsed, std::nullopt, std::nullopt);
        ASSERT_TRUE(written.has_value()) << written.error().message;
        const json doc = json::parse(read_text(cuo / "settings.json"));
        EXPECT_EQ(doc.size(), 17u);
        EXPECT_FALSE(fs::exists(cuo / tarvex::CUO_SETTINGS_BAD_FILE));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cuo / "settings.json")));
    }
    EXPECT_TRUE(still_a_fifo(outside / "pipe"));
}

// The launcher's own records as FIFOs read as the defaults, at once, and the
// next save puts a file in their place.
TEST_F(FilesAfterStart, RecordsThatAreFifosReadAsDefaults) {
    snapshot();
    for (const char* name : {"config.json", "state.json"}) make_fifo(data(name));
    ASSERT_TRUE(ends_in_time([&] {
        (void)tarvex::load_config(launcher.dir);
        (void)tarvex::load_state(launcher.dir);
    })) << "reading the records blocked";
    EXPECT_FALSE(tarvex::load_config(launcher.dir).value().uo_dir.has_value());
    EXPECT_TRUE(tarvex::load_state(launcher.dir).files.empty());
    launcher.state.manifest_generated = "kayıt";
    ASSERT_TRUE(launcher.save());
    EXPECT_EQ(tarvex::load_state(launcher.dir).manifest_generated, "kayıt");
}

// Each of the file layer's readers, given a FIFO (as the player's folder
// may hold one): it returns at once and reads nothing.
TEST_F(FilesAfterStart, EveryReaderPassesOverAFifo) {
    const fs::path pipe = outside / "pipe";
    make_fifo(pipe);
    snapshot();
    const auto outside_dir = tarvex::platform::open_root(outside).value();
    ASSERT_TRUE(ends_in_time([&] {
        (void)tarvex::platform::read_whole_file_at(outside_dir.fd.get(), "pipe");
        (void)tarvex::platform::sha256_file_hex(pipe);
        (void)tarvex::platform::load_ico(pipe, 32);
        (void)tarvex::platform::open_for_reading(pipe);
        (void)tarvex::platform::MappedFile::open(pipe);
    })) << "a reader blocked";
    EXPECT_FALSE(tarvex::platform::read_whole_file_at(outside_dir.fd.get(), "pipe").has_value());
    EXPECT_FALSE(tarvex::platform::sha256_file_hex(pipe).has_value());
    EXPECT_FALSE(tarvex::platform::load_ico(pipe, 32).has_value());
    EXPECT_TRUE(tarvex::platform::MappedFile::open(pipe).bytes().empty());
    const auto opened = tarvex::platform::open_for_reading(pipe);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().message, pipe.string() + " sıradan bir dosya değil");
    // A regular file is read as before, and blocking again once open.
    write_file(tmp.path / "plain", "bytes");
    const auto plain = tarvex::platform::open_for_reading(tmp.path / "plain");
    ASSERT_TRUE(plain.has_value()) << plain.error().message;
    EXPECT_EQ(::fcntl(plain->get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(tarvex::platform::read_whole_file_at(tarvex::platform::open_root(tmp.path).value().fd.get(), "plain"),
              "bytes");
}

// A client file that is a link to a copy outside: the rebuild does not read
// through it, so status must not count that copy's chunks as local either.
// What status announces is what the update downloads.
TEST_F(FilesAfterStart, StatusCountsALinkedClientFileAsTheUpdateDoes) {
    write_file(outside / "art.mul", read_text(src / "art.mul"));
    fs::create_symlink(outside / "art.mul", data("client/art.mul"));
    snapshot();

    auto pending = tarvex::pending_update(launcher);
    ASSERT_TRUE(pending.has_value()) << pending.error().message;
    EXPECT_EQ(pending->plan.local_bytes, 0u);
    std::uint64_t all_chunks = 0;
    for (const auto& f : manifest["patch"]) all_chunks += f["chunks"].size();
    ASSERT_GT(manifest["patch"][0]["chunks"].size(), 1u);
    EXPECT_EQ(pending->plan.chunks, all_chunks);

    server.clear_log();
    auto run = tarvex::run_update(launcher, [](const tarvex::Progress&) {});
    ASSERT_TRUE(run.has_value()) << run.error().message;
    int requests = 0;
    for (const auto& r : server.log().requests)
        if (r.path.starts_with("/chunks/")) ++requests;
    EXPECT_EQ(static_cast<std::uint64_t>(requests), pending->plan.chunks);
    EXPECT_FALSE(fs::is_symlink(data("client/art.mul")));
    EXPECT_EQ(read_text(data("client/art.mul")), read_text(src / "art.mul"));
}

}  // namespace
