// The window's jobs (update, play, repair), preflight and the lock and flag
// rules between them and the other commands, against the fixture update
// server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "base/hex.hpp"
#include "lib/config.hpp"
#include "lib/launcher.hpp"
#include "lib/profile_lock.hpp"
#include "lib/state.hpp"
#include "lib/uo_check.hpp"
#include "main/app_state.hpp"
#include "main/progress_emitter.hpp"
#include "sync/update_run.hpp"
#include "support/command_shell.hpp"
#include "support/fake_opener.hpp"
#include "support/pseudo_random.hpp"
#include "support/temp_folder.hpp"
#include "support/temp_launcher.hpp"
#include "support/update_server.hpp"

using namespace tarvex;
using namespace tarvex::testing;
namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Already encoded as JSON, quotes included, since it is compared with the raw text of an answer.
const std::string BUSY = json_text("Zaten bir işlem sürüyor");

// Fixture with a complete UO folder, a patch folder to publish and a launcher pointed at both the
// folder and the update server. A test changes what is on offer by rewriting files under src and
// publishing again.
class WindowJobs : public TempLauncherTest {
protected:
    WindowJobs() : TempLauncherTest("tarvex-jobs") {}

    UpdateServer server = UpdateServer::start();
    fs::path uo = tmp.path / "uo";
    fs::path src = tmp.path / "patch";

    void SetUp() override {
        // Fixed seeds tie each file to its own content, so tests can compare the installed copies
        // with the sources byte for byte.
        std::uint64_t seed = 1;
        for (auto name : REQUIRED_UO_FILES) write_file(uo / name, random_bytes(512, seed++));
        write_file(src / "art.mul", random_bytes(300000, 50));
        write_file(src / "tiledata.mul", random_bytes(70000, 51));
        write_file(src / "Data" / "extra.bin", random_bytes(1000, 52));

        start_launcher([&](Launcher& launcher) {
            launcher.config.uo_dir = uo.string();
            launcher.config.base_url = server.base_url();
        });
    }

    // Publishes src as it stands at the time of the call; later changes there reach the launcher
    // only through another publish.
    json publish(json options = json::object()) { return server.publish(src, std::move(options)); }

    // Holds the manifest request of the next run until release_manifest().
    void hold_manifest() { server.fault("live/manifest.json", json::array({{{"hold", "manifest"}}})); }
    void release_manifest() { server.release("manifest"); }

    // Until the job holds the flag and the launcher lock and waits for its
    // held manifest, its first report sent.
    void wait_running() {
        // All three signs are needed: the flag alone is set before the job has the lock, and the
        // lock alone doesn't show that the request has reached the server. After 30 s the loop
        // gives up and the assertions report which sign is missing.
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (!(state->busy.load() && state->launcher_lock.queued() >= 1 &&
                 server.log().count("live/manifest.json") >= 1) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(state->busy.load());
        ASSERT_EQ(server.log().count("live/manifest.json"), 1);
        ASSERT_EQ(shell.events().size(), 1u);
    }

    // The payloads in the order they were sent, each one parsed, which also checks that the job
    // sends no other kind of event.
    std::vector<json> progress_payloads() const {
        std::vector<json> out;
        for (const ShellEvent& e : shell.events()) {
            EXPECT_EQ(e.name, "progress");
            out.push_back(json::parse(e.payload));
        }
        return out;
    }
};

}  // namespace

TEST(ProgressEvent, PayloadIsCompactWithItsKeysInOrder) {
    const std::pair<Progress, std::string> cases[] = {
        {{"manifest", "Güncelleme bilgisi alınıyor", 0, 1},
         R"({"phase":"manifest","label":"Güncelleme bilgisi alınıyor","done":0,"total":1})"},
        {{"patch", "say \"hi\" \\ back", 5, 9}, R"({"phase":"patch","label":"say \"hi\" \\ back","done":5,"total":9})"},
        {{"base", "", 0, 0}, R"({"phase":"base","label":"","done":0,"total":0})"},
        {{"patch", "a\nb\x01", 18446744073709551615ull, 18446744073709551615ull},
         R"({"phase":"patch","label":"a\nb\u0001","done":18446744073709551615,"total":18446744073709551615})"},
        {{"ready", "Hazır · ŞşİıĞğÜüÖöÇç", 1, 1},
         R"({"phase":"ready","label":"Hazır · ŞşİıĞğÜüÖöÇç","done":1,"total":1})"},
    };
    for (const auto& [p, text] : cases) {
        // Comparing text rather than parsed values is what pins the key order and the lack of
        // spaces; parsing it back shows that the escapes restore the label.
        EXPECT_EQ(progress_json(p), text);
        const json parsed = json::parse(text);
        EXPECT_EQ(parsed["label"], p.label);
    }

    // One event per report, in order; a shell that fails to deliver is ignored.
    CommandShell shell;
    shell.emit_fails = true;
    ProgressFn emit = make_progress_emitter(shell.app);
    // Taken after the emitter was made, so its reference is included: a count of 3 here must be 2
    // once the emitter is gone.
    const long before = shell.app.use_count();
    emit(cases[0].first);
    emit(cases[2].first);
    const auto events = shell.events();
    // The shell records an event even when its delivery fails, so both reports are visible here.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].payload, cases[0].second);
    EXPECT_EQ(events[1].payload, cases[2].second);
    emit = nullptr;  // the emitter's clone of the handle goes with it
    EXPECT_EQ(shell.app.use_count(), before - 1);
}

TEST_F(WindowJobs, UpdateSendsEveryReportAndAnswersNullAfterTheLast) {
    publish();
    const CallAnswer a = shell.run("update");
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.json, "null");
    const auto events = shell.events();
    // Only a lower bound, since the number of reports between the first and the last isn't part of
    // the contract.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front().payload,
              R"({"phase":"manifest","label":"Güncelleme bilgisi alınıyor","done":0,"total":1})");
    EXPECT_EQ(events.back().payload, R"({"phase":"ready","label":"Hazır","done":1,"total":1})");
    // Events and answers are numbered from one sequence, so a higher number means that the answer
    // left after the last report.
    EXPECT_GT(a.seq, events.back().seq);
    for (const ShellEvent& e : events) {
        EXPECT_EQ(e.name, "progress");
        std::string keys;
        // ordered_json keeps the keys as they stand in the text; the plain json type would sort
        // them and hide a wrong order.
        const auto p = nlohmann::ordered_json::parse(e.payload);
        for (auto it = p.begin(); it != p.end(); ++it) keys += it.key() + ",";
        EXPECT_EQ(keys, "phase,label,done,total,") << e.payload;
        EXPECT_TRUE(p["done"].is_number_unsigned() && p["total"].is_number_unsigned()) << e.payload;
    }
    EXPECT_FALSE(state->busy.load());
    EXPECT_EQ(state->launcher.state.manifest_generated, "fixture-1");
    EXPECT_EQ(read_text(state->launcher.paths.client_dir() / "art.mul"), read_text(src / "art.mul"));
}

TEST_F(WindowJobs, ASecondJobIsRefusedAtOnceAndSendsNothing) {
    publish();
    hold_manifest();
    auto first = shell.call("update");
    wait_running();
    // The running job's first report goes out before its held manifest request;
    // after it the job is silent until the request is answered.
    while (shell.events().empty()) std::this_thread::sleep_for(1ms);
    // The three jobs share one flag, so a running update must refuse each of them, not just
    // another update.
    for (const char* name : {"update", "play", "repair"}) {
        SCOPED_TRACE(name);
        const long events_before = static_cast<long>(shell.events().size());
        const CallAnswer refused = shell.run(name);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.json, BUSY);
        // The first job is still held at this point, so a refusal that arrives now can't have
        // waited for it.
        EXPECT_FALSE(first->answered()) << "the refusal waited for the running job";
        EXPECT_EQ(static_cast<long>(shell.events().size()), events_before);
        // A refused job must leave the flag alone. Clearing it on the way out would let the next
        // name in this loop run beside the first job.
        EXPECT_TRUE(state->busy.load());
    }
    release_manifest();
    const auto done = first->wait();
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->json, "null");
    // A report of the manifest phase with done at 0 marks the start of a run, so counting them
    // shows how many runs got going.
    int manifest_starts = 0;
    for (const json& p : progress_payloads())
        if (p["phase"] == "manifest" && p["done"] == 0) ++manifest_starts;
    EXPECT_EQ(manifest_starts, 1);
    // The refused calls never got as far as the server.
    EXPECT_EQ(server.log().count("live/manifest.json"), 1);

    // Right after the answer the flag is clear: the next job runs.
    EXPECT_FALSE(state->busy.load());
    EXPECT_EQ(shell.run("update").json, "null");
}

// Either call may win the flag, so the test doesn't say which one is refused, only that exactly
// one is.
TEST_F(WindowJobs, TwoUpdatesAtTheSameInstantRunOnce) {
    publish();
    hold_manifest();
    auto a = shell.call("update");
    auto b = shell.call("update");
    // The refused one answers while the other waits for its manifest.
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!a->answered() && !b->answered() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    release_manifest();
    const auto ra = a->wait(), rb = b->wait();
    ASSERT_TRUE(ra && rb);
    // As sets, the answers compare equal in either order. Two equal answers would collapse to one
    // element and fail the test.
    EXPECT_EQ(std::set<std::string>({ra->json, rb->json}), std::set<std::string>({"null", BUSY}));
    EXPECT_EQ(server.log().count("live/manifest.json"), 1);
}

TEST_F(WindowJobs, DuringAJobLockFreeCommandsAnswerAndStatusWaits) {
    publish();
    state->launcher.state.manifest_generated = "old";  // phone_start would otherwise say not_ready
    FakeOpener opener;
    hold_manifest();
    auto job = shell.call("update");
    wait_running();
    // Both of these need the launcher lock that the job holds, so they are started without
    // waiting; run() would block here until the manifest is released.
    auto status = shell.call("status");
    auto prefl = shell.call("preflight");
    // What these commands answer is left open, apart from phone_start. The point is that each
    // returns while the job still holds the lock. The site addresses are loopback, so no outside
    // server is involved.
    const std::pair<const char*, json> free_calls[] = {
        {"phone_status", json::object()},
        {"phone_stop", json::object()},
        {"disari_ac", {{"url", "https://tarvex.com"}}},
        {"duyurular", {{"site", "http://127.0.0.1:9"}, {"dil", "tr"}}},
        {"sunucu_durumu", {{"site", "http://127.0.0.1:9"}, {"dil", "tr"}}},
        {"launcher_update_check", json::object()},
        {"phone_start", json::object()},
    };
    for (const auto& [name, args] : free_calls) {
        SCOPED_TRACE(name);
        const CallAnswer a = shell.run(name, args);
        // phone_start does not queue behind the job either: it looks at the running job and
        // refuses with its own short code.
        if (std::string(name) == "phone_start") {
            EXPECT_EQ(a.json, json_text("busy"));
        }
        EXPECT_FALSE(job->answered()) << name << " waited for the job";
    }
    // Checked after all the free calls have returned, which gave both ample time to answer had
    // they not been waiting for the lock.
    EXPECT_FALSE(status->answered());
    EXPECT_FALSE(prefl->answered());
    release_manifest();
    const auto done = job->wait();
    ASSERT_TRUE(done && done->ok) << (done ? done->json : "");
    const auto st = status->wait();
    ASSERT_TRUE(st.has_value());
    // After the job's last report, which it sends before it lets go of the
    // lock (its own answer comes after the lock and may come after this one).
    ASSERT_FALSE(shell.events().empty());
    EXPECT_EQ(json::parse(shell.events().back().payload)["phase"], "ready");
    EXPECT_GT(st->seq, shell.events().back().seq);
    // It reports what the update left.
    EXPECT_EQ(json::parse(st->json)["installed"], "fixture-1");
    const auto pf = prefl->wait();
    ASSERT_TRUE(pf && pf->ok) << (pf ? pf->json : "");
    // The preflight got its turn after the update, so it finds nothing left to do.
    EXPECT_EQ(json::parse(pf->json)["up_to_date"], true);
    // Once the job has answered, phone_start is no longer refused for it.
    EXPECT_NE(shell.run("phone_start").json, json_text("busy"));
}

TEST_F(WindowJobs, WithoutAFolderTheJobsFailBeforeAnyReport) {
    publish();
    // An unset folder, not an empty path: the setting is optional.
    state->launcher.config.uo_dir.reset();
    for (const char* name : {"update", "play"}) {
        const CallAnswer a = shell.run(name);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.json, json_text("Önce UO Mondain's Legacy klasörünü seçin"));
    }
    EXPECT_TRUE(shell.events().empty());
    // The early failure also has to give the flag back, or the second name in the loop would get
    // the busy message instead.
    EXPECT_FALSE(state->busy.load());
}

TEST_F(WindowJobs, UndeliveredEventsDoNotChangeTheAnswer) {
    publish();
    shell.emit_fails = true;
    EXPECT_EQ(shell.run("update").json, "null");
    // The reports were attempted and recorded; only their delivery failed.
    EXPECT_FALSE(shell.events().empty());
}

TEST_F(WindowJobs, PlayWritesTheSettingsAndStartsTheGame) {
    // The game is a shell script that exits at once, so play can really start a process without a
    // real client.
    publish({{"cuo_files", {{"ClassicUO.exe", "#!/bin/sh\nexit 0\n"}}}});
    state->launcher.config.account = "Ali";
    const CallAnswer played = shell.run("play");
    ASSERT_TRUE(played.ok) << played.json;
    EXPECT_EQ(played.json, "null");
    auto events = shell.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().payload, R"({"phase":"ready","label":"Hazır","done":1,"total":1})");
    EXPECT_GT(played.seq, events.back().seq);
    const fs::path cuo = state->launcher.paths.classicuo_dir();
    const std::string settings = read_text(cuo / "settings.json");
    // The game must read the patched client folder. With the player's own folder in its settings
    // it would run without the patch.
    EXPECT_EQ(settings.find(uo.string()), std::string::npos) << "the game was given the player's folder";
    EXPECT_NE(settings.find(state->launcher.paths.client_dir().string()), std::string::npos);
    EXPECT_NE(settings.find("\"Ali\""), std::string::npos);
    EXPECT_TRUE(fs::exists(state->launcher.paths.logs_dir() / "classicuo.log"));
    EXPECT_FALSE(state->busy.load());

    // A game that cannot be started: the update before it stays installed.
    const fs::path exe = cuo / "ClassicUO.exe";
    // Without the execute bit the start fails with "Permission denied", while the content of the
    // file stays as installed.
    fs::permissions(exe, fs::perms::owner_read | fs::perms::owner_write);
    // Removed so that finding it again below proves that play writes the settings before it tries
    // to start the game.
    fs::remove(cuo / "settings.json");
    const std::size_t events_before = shell.events().size();
    const CallAnswer refused = shell.run("play");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, json_text("Oyun istemcisi başlatılamadı (" + exe.string() + "): Permission denied"));
    events = shell.events();
    ASSERT_GT(events.size(), events_before);
    // The last report is still "ready": the update part finished, and only the start after it
    // failed.
    EXPECT_EQ(json::parse(events.back().payload)["phase"], "ready");
    EXPECT_TRUE(fs::exists(cuo / "settings.json"));
    EXPECT_EQ(state->launcher.state.manifest_generated, "fixture-1");
    EXPECT_FALSE(state->busy.load());
}

TEST_F(WindowJobs, RepairCountsTheDamagedFiles) {
    publish();
    ASSERT_EQ(shell.run("update").json, "null");
    // The baseline: on an intact installation the count is 0, so the 2 below comes from the damage
    // alone.
    EXPECT_EQ(shell.run("repair").json, "0");

    for (const char* rel : {"art.mul", "Data/extra.bin"}) {
        const fs::path p = state->launcher.paths.client_dir() / rel;
        std::string bytes = read_text(p);
        // Flips bits in the middle byte, for art.mul at index 150000 of 300000. The size stays the
        // same, so only a check of the content can find the damage.
        bytes[bytes.size() / 2] ^= 0x55;
        write_file(p, bytes);
    }
    const CallAnswer a = shell.run("repair");
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.json, "2");
    EXPECT_EQ(read_text(state->launcher.paths.client_dir() / "art.mul"), read_text(src / "art.mul"));

    // A repair whose update run fails answers the error, not a count.
    server.fault("chunks/*", json::array({{{"status", 404}, {"times", -1}}}));
    // With every chunk answered by 404, this damaged file can't be rebuilt and the run inside the
    // repair has to fail.
    write_file(state->launcher.paths.client_dir() / "tiledata.mul", "broken");
    const CallAnswer failed = shell.run("repair");
    EXPECT_FALSE(failed.ok);
    // Only the start is compared, because the rest of the message depends on the chunk that failed
    // first.
    EXPECT_TRUE(json::parse(failed.json).get<std::string>().starts_with("indirilemedi: ")) << failed.json;
    EXPECT_FALSE(state->busy.load());
}

TEST_F(WindowJobs, PreflightReportsThePendingRunWithoutChangingAnything) {
    const json manifest =
        publish({{"shard", {{"website", "https://tarvex.com"}, {"discord", "https://discord.gg/x"}}}});
    // Preflight has to work before the player has chosen a folder, unlike update and play, which
    // refuse.
    state->launcher.config.uo_dir.reset();
    const std::string config_before = read_text(state->launcher.paths.config_path());
    const CallAnswer a = shell.run("preflight");
    ASSERT_TRUE(a.ok) << a.json;
    const json r = json::parse(a.json);
    // Taken from the published manifest, so the expected size follows the fixture's package.
    const std::uint64_t cuo_size = manifest["classicuo"]["platforms"]["win-x64"]["size"];
    // Byte order, not alphabetical order: the capital D (0x44) sorts before the small a (0x61).
    EXPECT_EQ(r["files"], json::array({"Data/extra.bin", "art.mul", "tiledata.mul"}));
    EXPECT_EQ(r["cuo_needed"], true);
    EXPECT_EQ(r["cuo_bytes"], cuo_size);
    EXPECT_EQ(r["up_to_date"], false);
    EXPECT_GT(r["chunks"].get<std::uint64_t>(), 0u);
    EXPECT_GT(r["bytes"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(r["reused"], 0);
    EXPECT_EQ(r["host"], "127.0.0.1");
    EXPECT_EQ(r["generated"], "fixture-1");
    EXPECT_EQ(r["cuo_version"], "1.0.0");
    // Free objects: keys ascending; the shard's absent fields left out.
    EXPECT_EQ(r["shard"].dump(), R"({"client_version":"7.0.15.1","discord":"https://discord.gg/x","encryption":0,)"
                                 R"("host":"127.0.0.1","name":"Tarvex","port":2593,"website":"https://tarvex.com"})");
    std::string keys;
    const json ordered = nlohmann::ordered_json::parse(a.json);
    for (auto it = ordered.begin(); it != ordered.end(); ++it) keys += it.key() + ",";
    EXPECT_EQ(keys, "bytes,chunks,cuo_bytes,cuo_needed,cuo_version,files,generated,host,reused,shard,up_to_date,");
    // Preflight may learn things in memory, but it writes neither state.json nor the config.
    EXPECT_FALSE(fs::exists(state->launcher.paths.state_path()));
    EXPECT_EQ(read_text(state->launcher.paths.config_path()), config_before);
    EXPECT_TRUE(shell.events().empty());

    state->launcher.config.uo_dir = uo.string();
    ASSERT_EQ(shell.run("update").json, "null");
    // The spaces are deliberate: the configured host is reported exactly as stored and takes the
    // place of the manifest's host in "host", while "shard" keeps what the manifest says.
    state->launcher.config.shard_host = "  play.tarvex.com ";
    const json current = json::parse(shell.run("preflight").json);
    EXPECT_EQ(current["files"], json::array());
    EXPECT_EQ(current["chunks"], 0);
    EXPECT_EQ(current["bytes"], 0);
    EXPECT_EQ(current["reused"], 0);
    EXPECT_EQ(current["cuo_needed"], false);
    EXPECT_EQ(current["cuo_bytes"], 0);
    EXPECT_EQ(current["up_to_date"], true);
    EXPECT_EQ(current["host"], "  play.tarvex.com ");
    EXPECT_EQ(current["shard"]["host"], "127.0.0.1");

    // The installed digest in other letter case counts as another build.
    std::string& sha = state->launcher.state.cuo_sha;
    // toupper is undefined for negative values, hence the step through unsigned char.
    for (char& c : sha) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const json upper = json::parse(shell.run("preflight").json);
    EXPECT_EQ(upper["cuo_needed"], true);
    EXPECT_EQ(upper["cuo_bytes"], cuo_size);
    EXPECT_EQ(upper["up_to_date"], false);
}

// The release has a client package for linux-x64 only. The client then still counts as needed,
// with 0 bytes to fetch, and that keeps up_to_date false although the call itself succeeds.
TEST_F(WindowJobs, PreflightWithoutAWindowsBuildIsNoError) {
    publish({{"platform", "linux-x64"}, {"shard", {{"link_color", "#c9a227"}}}});
    const CallAnswer a = shell.run("preflight");
    ASSERT_TRUE(a.ok) << a.json;
    const json r = json::parse(a.json);
    EXPECT_EQ(r["cuo_needed"], true);
    EXPECT_EQ(r["cuo_bytes"], 0);
    EXPECT_EQ(r["up_to_date"], false);
    EXPECT_EQ(r["shard"]["link_color"], "#c9a227");
    // A field that the manifest lacks is left out altogether, not sent as null.
    EXPECT_FALSE(r["shard"].contains("website"));
    EXPECT_FALSE(r["shard"].contains("news_url"));
}

TEST_F(WindowJobs, FailuresAnswerTheOutermostMessageOnly) {
    publish();
    const std::string address = server.base_url() + "/live/manifest.json";
    // The fault stays until it is cleared, so repeated requests can't get past it. The answer
    // names the address but not the 503 behind it.
    server.fault("live/manifest.json", json::array({{{"status", 503}, {"times", -1}}}));
    EXPECT_EQ(shell.run("preflight").json, json_text("indirilemedi: " + address));
    EXPECT_EQ(shell.run("update").json, json_text("indirilemedi: " + address));

    server.clear_faults();
    // A 429 gets a message of its own that names the status and puts the address on a second line.
    server.fault("live/manifest.json", json::array({{{"status", 429}}}));
    EXPECT_EQ(shell.run("preflight").json,
              json_text("Güncelleme sunucusu isteği reddetti (HTTP 429). CDN'in bot koruması ya da hız sınırı "
                        "engelliyor olabilir.\n" +
                        address));

    server.clear_faults();
    // Edits the published manifest itself, so everything but the schema number is valid and the
    // refusal can only come from that number. The message names both the 2 it found and the 1 it
    // expects.
    json manifest = json::parse(read_text(server.root / "live" / "manifest.json"));
    manifest["schema"] = 2;
    server.put("live/manifest.json", manifest.dump());
    EXPECT_EQ(shell.run("preflight").json,
              json_text("Manifest sürümü 2 destelenmiyor (bu launcher 1 bekliyor). Launcher'ı güncelleyin."));
    EXPECT_FALSE(state->busy.load());
}

// Another launcher on the profile (here: the test holding its lock): every
// job answers the same message as an error, sends nothing and asks nothing.
// A running job holds the lock itself, until its end.
TEST_F(WindowJobs, AJobStopsAtOnceWhileAnotherLauncherRunsOnTheProfile) {
    publish();
    {
        // Held until the end of this block. The lock also conflicts between two holders in one
        // process, which lets the test play the other launcher.
        auto held = lock_profile(state->launcher.paths.open_data_dir().value());
        ASSERT_TRUE(held.has_value()) << held.error().message;
        for (const char* name : {"update", "play", "repair"}) {
            SCOPED_TRACE(name);
            const CallAnswer a = shell.run(name);
            EXPECT_FALSE(a.ok);
            EXPECT_EQ(a.json, json_text(PROFILE_BUSY_MESSAGE));
            // If a refused job kept the flag, the next name would get the busy message instead of
            // the one about the profile.
            EXPECT_FALSE(state->busy.load());
        }
        EXPECT_TRUE(shell.events().empty());
        // The job takes the profile lock before its first request, so not even the manifest was
        // asked for.
        EXPECT_TRUE(server.log().requests.empty());
        EXPECT_TRUE(fs::is_empty(state->launcher.paths.client_dir()));
    }

    hold_manifest();
    auto job = shell.call("update");
    wait_running();
    // The job is past its first report and waits for its manifest, so this attempt meets a lock
    // that the job itself holds.
    auto during = lock_profile(state->launcher.paths.open_data_dir().value());
    ASSERT_FALSE(during.has_value());
    EXPECT_EQ(during.error().message, PROFILE_BUSY_MESSAGE);
    release_manifest();
    const auto done = job->wait();
    ASSERT_TRUE(done && done->ok) << (done ? done->json : "");
    // The lock is free again by the time the answer arrives. The one taken here is a temporary and
    // is dropped at once.
    EXPECT_TRUE(lock_profile(state->launcher.paths.open_data_dir().value()).has_value());
}

// A run by another launcher on the profile (here: a second launcher on the
// same folders) between two jobs of the window: the window's next job works
// from state.json as that run left it, not from what the window read before.
// A rolled-back release then gets its own bytes back.
TEST_F(WindowJobs, AJobWorksFromTheRecordsAnotherLauncherLeft) {
    // Kept for the rollback at the end, because the source file is overwritten in between.
    const std::string first = read_text(src / "art.mul");
    publish();
    ASSERT_EQ(shell.run("update").json, "null");

    // The same size, other bytes.
    write_file(src / "art.mul", random_bytes(first.size(), 77));
    publish();
    {
        // Shares the folders but has its own state in memory, so what it installs reaches the
        // window only through the disk. It takes the profile lock as a real launcher would, and
        // the end of the block releases it for the window's next job.
        Launcher other;
        other.paths = state->launcher.paths;
        ASSERT_TRUE(other.open_dir());
        other.config = state->launcher.config;
        other.state = load_state(other.dir);
        auto profile = lock_profile(other.dir);
        ASSERT_TRUE(profile.has_value()) << profile.error().message;
        auto run = run_update(other, [](const Progress&) {});
        ASSERT_TRUE(run.has_value()) << run.error().message;
    }
    // Makes sure that the second release really is installed; otherwise the rollback would have
    // nothing to undo.
    ASSERT_NE(sha256_hex(read_text(state->launcher.paths.client_dir() / "art.mul")), sha256_hex(first));

    // The window's memory still holds the first digest for art.mul. A job that trusted it would
    // take the file for current and leave the second release's bytes in place.
    write_file(src / "art.mul", first);
    publish();
    const CallAnswer a = shell.run("update");
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(sha256_hex(read_text(state->launcher.paths.client_dir() / "art.mul")), sha256_hex(first));
    // The record on disk has to follow the file, as the next launcher on the profile starts from
    // it.
    EXPECT_EQ(load_state(state->launcher.paths.open_data_dir().value()).files.at("art.mul"), sha256_hex(first));
}

// A job re-reads state.json under the profile lock, but keeps what the
// window learned that the file does not contradict: the fingerprints that
// the preflight took, and what a failed job of this window left in memory.
TEST_F(WindowJobs, AJobKeepsWhatTheWindowLearnedThatStateJsonDoesNotContradict) {
    const fs::path verdata_src = tmp.path / "verdata";
    write_file(verdata_src / "verdata.mul", random_bytes(5000, 60));
    write_file(uo / "hues.mul", random_bytes(4096, 61));
    const std::string hues = read_text(uo / "hues.mul");
    // The verdata variant depends on the player's own hues.mul: its size and digest must match
    // these, so the launcher has to hash that file to decide.
    const json verdata = {
        {"src", verdata_src.string()},
        {"requires", json::array({{{"path", "hues.mul"}, {"size", hues.size()}, {"sha256", sha256_hex(hues)}}})}};
    publish({{"verdata", verdata}});
    ASSERT_TRUE(shell.run("preflight").ok);
    // The one entry is the fingerprint of hues.mul, taken while the file still matched.
    ASSERT_EQ(state->launcher.state.fp_cache.size(), 1u);
    // The file changes, its size and time do not: only hashing it again
    // would see the change.
    const auto mtime = fs::last_write_time(uo / "hues.mul");
    std::string changed = hues;
    // One flipped bit gives another digest at the same size; the time is put back below, so a
    // lookup by size and time still finds the old entry.
    changed[0] ^= 1;
    write_file(uo / "hues.mul", changed);
    fs::last_write_time(uo / "hues.mul", mtime);
    const CallAnswer a = shell.run("update");
    ASSERT_TRUE(a.ok) << a.json;
    // A fresh hash would not have met the requirement, so this mode shows that the cached
    // fingerprint survived the re-read of state.json.
    EXPECT_EQ(state->launcher.state.patch_mode, "verdata");  // by the preflight's fingerprint
    EXPECT_EQ(load_state(state->launcher.paths.open_data_dir().value()).patch_mode, "verdata");

    // A failed job: the files put in place stay recorded in memory, and the
    // next job rebuilds only the one that is missing.
    write_file(uo / "hues.mul", hues);
    write_file(src / "art.mul", random_bytes(300000, 62));
    write_file(src / "tiledata.mul", random_bytes(70000, 63));
    const json manifest = publish();
    // Relies on the patch list being sorted by path: Data/extra.bin, art.mul, tiledata.mul. Index
    // 2 is therefore tiledata.mul, and art.mul is already in place when its chunk fails.
    const std::string bad = manifest["patch"][2]["chunks"][0]["h"];
    // The chunk arrives with wrong content every time, so fetching it again doesn't help and the
    // job has to fail.
    server.fault("chunks/*/" + bad + ".zst", json::array({{{"corrupt", "content"}, {"times", -1}}}));
    ASSERT_FALSE(shell.run("update").ok);
    server.clear_faults();
    // Events pile up over the whole test; only those from this index on belong to the job that
    // follows.
    const std::size_t seen = shell.events().size();
    ASSERT_EQ(shell.run("update").json, "null");
    const std::vector<ShellEvent> events = shell.events();
    std::vector<std::string> patch_labels;
    for (std::size_t i = seen; i < events.size(); ++i) {
        const json p = json::parse(events[i].payload);
        if (p["phase"] == "patch") patch_labels.push_back(p["label"]);
    }
    ASSERT_FALSE(patch_labels.empty());
    EXPECT_EQ(patch_labels.back(), "1 dosya güncellendi");
    // The last label is the summary checked above. If any earlier one named art.mul, the record
    // left by the failed job would have been lost. Writing i + 1 < size avoids subtracting from an
    // unsigned size.
    for (std::size_t i = 0; i + 1 < patch_labels.size(); ++i) EXPECT_EQ(patch_labels[i], "tiledata.mul");
}
