// The window's command dispatcher and the commands that need no update
// server: names, argument errors, run modes, the settings commands and the
// hand-over of folders and addresses to the desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>
#include <nlohmann/json.hpp>

#include "base/version.hpp"
#include "lib/config.hpp"
#include "lib/launcher.hpp"
#include "lib/uo_check.hpp"
#include "main/app_state.hpp"
#include "main/busy_guard.hpp"
#include "main/commands.hpp"
#include "main/fifo_mutex.hpp"
#include "support/command_shell.hpp"
#include "support/fake_opener.hpp"
#include "support/temp_folder.hpp"
#include "support/temp_launcher.hpp"

using namespace tarvex;
using namespace tarvex::testing;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Writes entries skip to 8 of REQUIRED_UO_FILES, so skip drops names from the front of the list: 2
// leaves out the first two, 5 leaves four files in place. Files already in the folder stay, so an
// incomplete folder needs a path of its own.
void make_uo_dir(const fs::path& dir, int skip = 0) {
    fs::create_directories(dir);
    for (int i = skip; i < 9; ++i) write_file(dir / REQUIRED_UO_FILES[i], "data");
}

class WindowCommands : public TempLauncherTest {
protected:
    WindowCommands() : TempLauncherTest("tarvex-commands") {}

    void SetUp() override {
        start_launcher([](Launcher& launcher) {
            // Nothing listens there: no test of this file reaches a server.
            launcher.config.base_url = "http://127.0.0.1:9";
            // The saved file is the baseline for the tests that compare the bytes of config.json
            // before and after a call. A failed ASSERT_TRUE leaves only this lambda, not the test
            // that runs after it.
            ASSERT_TRUE(save_config(launcher.config, launcher.dir).has_value());
        });
    }

    fs::path config_path() const { return state->launcher.paths.config_path(); }
    // Asks through the dispatcher, so the answer shows the settings in memory and not those on
    // disk. The command queues for launcher_lock: a test that holds that lock must not call this
    // helper, as the answer could not come.
    json status() {
        const CallAnswer a = shell.run("status");
        EXPECT_TRUE(a.ok) << a.json;
        return json::parse(a.json);
    }
};

}  // namespace

TEST_F(WindowCommands, NamesThatAreNoCommandAreDeclined) {
    // Names must match byte for byte: no change of case, no trimming, no prefixes.
    // "launcher_update" is the common start of two real commands and still counts as unknown.
    for (const char* name : {"Play", "status ", " status", "STATUS", "", "launcher_update", "set_uo_dir\n"}) {
        SCOPED_TRACE(name);
        auto call = shell.call(name);
        EXPECT_FALSE(call->handled);
        // peek without a wait: the refusal must be there as soon as the call returns.
        EXPECT_EQ(call->peek()->json, json_text(std::string("Command ") + name + " not found"));
    }
}

// A bad argument has to be caught before the command touches anything, so the config file, the
// config in memory and the busy flag are compared with their values from before the calls.
TEST_F(WindowCommands, ArgumentErrorsNameKeyAndCommandAndChangeNothing) {
    make_uo_dir(tmp.path / "uo");
    const std::string before = read_text(config_path());
    const Config config_before = state->launcher.config;
    struct Case {
        const char* name;
        // A braced list of pairs that each begin with a string becomes a JSON object, so {{"path",
        // 5}} is {"path":5}. A real array has to be spelled json::array.
        json args;
        const char* key;
    };
    // A missing key, a value of the wrong type, null, a key in other case ("Path") and a list in
    // place of an object all lead to the same kind of error. The folder given under "Path" and in
    // the list is complete, so those rows can fail only because of the argument's form.
    const Case cases[] = {
        {"set_uo_dir", json::object(), "path"},
        {"set_uo_dir", {{"path", 5}}, "path"},
        {"set_uo_dir", {{"path", nullptr}}, "path"},
        {"set_uo_dir", {{"Path", (tmp.path / "uo").string()}}, "path"},
        {"set_uo_dir", json::array({(tmp.path / "uo").string()}), "path"},
        {"set_account", json::object(), "name"},
        {"set_account", {{"name", json::array()}}, "name"},
        {"set_dil", {{"dil", true}}, "dil"},
        {"disari_ac", {{"url", 1}}, "url"},
        {"duyurular", {{"site", "http://127.0.0.1:9"}}, "dil"},
        {"sunucu_durumu", {{"dil", "tr"}}, "site"},
        {"sunucu_durumu", {{"site", 1}, {"dil", 2}}, "site"},  // the first key decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args.dump());
        auto call = shell.call(c.name, c.args);
        EXPECT_TRUE(call->handled);
        const auto answer = call->wait();
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->ok);
        // The error is a JSON string. Parsing it first takes off the quotes and escapes, so the
        // search sees the plain text.
        const std::string text = json::parse(answer->json).get<std::string>();
        EXPECT_NE(text.find(std::string("`") + c.key + "`"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("`") + c.name + "`"), std::string::npos) << text;
        // Exactly one answer per call: a command that reported the error and then ran on would
        // answer twice.
        EXPECT_EQ(call->answers(), 1);
    }
    EXPECT_EQ(read_text(config_path()), before);
    EXPECT_EQ(state->launcher.config, config_before);
    EXPECT_FALSE(state->busy.load());
}

TEST_F(WindowCommands, WithoutSetUpEveryStateCommandIsRefusedByTheShell) {
    // This shell has an app of its own, so the AppState that the fixture set up is not visible to
    // it.
    CommandShell bare;  // no AppState managed
    for (const char* name : {"status", "preflight", "update", "phone_status", "phone_stop", "open_profile"}) {
        SCOPED_TRACE(name);
        const CallAnswer a = bare.run(name);
        EXPECT_FALSE(a.ok);
        EXPECT_NE(a.json.find("`state`"), std::string::npos) << a.json;
    }
}

TEST_F(WindowCommands, SetUpLoadsTheContextOnceAndFailsWithoutAHome) {
    // Declared before the shell that works in it, so it is destroyed after that shell and the
    // folder object outlives the AppState.
    TempFolder home{"tarvex-home"};
    ::setenv("HOME", home.path.c_str(), 1);
    ::setenv("LOCALAPPDATA", (home.path / "local").c_str(), 1);
    ::unsetenv("TARVEX_PROFIL");
    // The environment has to be in place before setup_app runs, because the data folder is derived
    // from it.
    CommandShell fresh;
    ASSERT_TRUE(setup_app(fresh.app).has_value());
    auto managed = fresh.app->managed<AppState>();
    ASSERT_NE(managed, nullptr);
    // LOCALAPPDATA decides the place even though HOME is set too: the root is home/local/Tarvex,
    // not a folder directly below home.
    EXPECT_EQ(managed->launcher.paths.root, home.path / "local" / "Tarvex");
    EXPECT_TRUE(fs::is_directory(home.path / "local" / "Tarvex" / "client"));
    EXPECT_FALSE(managed->busy.load());
    EXPECT_FALSE(managed->phone.has_value());
    EXPECT_EQ(json::parse(fresh.run("status").json)["first_run"], true);

    ::unsetenv("HOME");
    ::unsetenv("USERPROFILE");
    // LOCALAPPDATA is still set at this point, and set-up fails all the same: it does not stand in
    // for a missing home.
    CommandShell homeless;
    auto failed = setup_app(homeless.app);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, "Ev klasörü bulunamadı");
    // A failed set-up leaves no half-made state behind, so the app is as it was before the call.
    EXPECT_EQ(homeless.app->managed<AppState>(), nullptr);
}

TEST_F(WindowCommands, ImmediateCommandsAnswerInsideTheDispatcherCall) {
    // A task-run command only answers on its own thread; these three answer
    // before dispatch returns, also while the launcher lock is taken.
    std::lock_guard hold(state->launcher_lock);
    // The lock is held by this very thread, so a command that waited for it inside the dispatcher
    // would hang the test. The ftp address is refused, which means disari_ac needs no opener here.
    for (const auto& [name, args] : std::vector<std::pair<std::string, json>>{
             {"phone_status", json::object()}, {"phone_stop", json::object()}, {"disari_ac", {{"url", "ftp://x"}}}}) {
        SCOPED_TRACE(name);
        auto call = shell.call(name, args);
        EXPECT_TRUE(call->answered());
    }
    // With no phone in the state, both asking and stopping give null; stopping nothing is not an
    // error.
    EXPECT_EQ(shell.call("phone_status")->peek()->json, "null");
    EXPECT_EQ(shell.call("phone_stop")->peek()->json, "null");
}

TEST_F(WindowCommands, StatusOfAFreshProfile) {
    const CallAnswer a = shell.run("status");
    ASSERT_TRUE(a.ok);
    const std::string root = state->launcher.paths.root.string();
    // Compared as text, not as parsed JSON, so the order of the keys and the absence of blanks are
    // part of what is checked. The root goes in unescaped, which holds as long as the temporary
    // path has no quote, backslash or control character.
    EXPECT_EQ(a.json, R"({"uo_dir":null,"uo_ok":false,"uo_summary":"Ultima Online Classic Client klasörü seçilmedi",)"
                      R"("account":null,"base_url":"http://127.0.0.1:9","channel":"live","profile_dir":")" +
                          root +
                          R"(","installed":"","cuo_version":"","first_run":true,"app_version":")" TARVEX_VERSION
                          R"(","dil":"tr"})");
}

TEST_F(WindowCommands, StatusInspectsTheFolderAfreshAndPassesSettingsAsStored) {
    const fs::path uo = tmp.path / "uo";
    make_uo_dir(uo);
    // The fields are set directly in memory and not saved. That skips the checks and clean-up of
    // the set commands, so values such as an empty dil can reach status at all.
    state->launcher.config.uo_dir = uo.string();
    state->launcher.config.dil = "";
    state->launcher.config.base_url = "https://example.test/";
    state->launcher.config.channel = "beta";
    state->launcher.state.manifest_generated = "2026-01-01";
    state->launcher.state.cuo_version = "1.1";
    json s = status();
    EXPECT_EQ(s["uo_ok"], true);
    // The 9 is the full set that make_uo_dir writes with skip 0. Only the start of the summary is
    // compared.
    EXPECT_TRUE(s["uo_summary"].get<std::string>().starts_with("UO kurulumu bulundu · 9 dosya")) << s["uo_summary"];
    EXPECT_EQ(s["first_run"], false);
    // An empty dil comes back empty. The fallback to "tr" belongs to set_dil, which applies it
    // when storing, not to status.
    EXPECT_EQ(s["dil"], "");
    EXPECT_EQ(s["base_url"], "https://example.test/");
    EXPECT_EQ(s["channel"], "beta");
    EXPECT_EQ(s["installed"], "2026-01-01");
    EXPECT_EQ(s["cuo_version"], "1.1");

    // The settings stay the same while the folder goes away between two calls; a remembered
    // inspection would still answer true.
    fs::remove_all(uo);
    s = status();
    EXPECT_EQ(s["uo_dir"], uo.string());
    EXPECT_EQ(s["uo_ok"], false);
    EXPECT_EQ(s["uo_summary"], "Bu klasörde eksik dosyalar var: (klasör yok)");
    // first_run does not turn true again when the folder disappears, so a lost installation is not
    // taken for a new profile.
    EXPECT_EQ(s["first_run"], false);
}

// The launcher's own client folder (or the data folder) picked as the
// installation: the call is rejected with the message naming both folders,
// and nothing is stored.
TEST_F(WindowCommands, SetUoDirRefusesAFolderThatOverlapsTheDataFolder) {
    const fs::path root = state->launcher.paths.root;
    // All nine files are put in the client folder, so it can be refused only for where it lies.
    // The root gets none of them directly and still draws the overlap error, not a list of missing
    // files.
    make_uo_dir(root / "client");
    const std::string before = read_text(config_path());
    for (const fs::path& chosen : {root / "client", root}) {
        SCOPED_TRACE(chosen.string());
        const CallAnswer a = shell.run("set_uo_dir", {{"path", chosen.string()}});
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.json, json_text("Ultima Online klasörü (" + chosen.string() + ") ile başlatıcının veri klasörü (" +
                                    root.string() +
                                    ") aynı ya da iç içe; Ultima Online klasörü veri klasörünün dışında, ayrı bir "
                                    "klasör olmalı"));
    }
    // Neither the file nor the memory may take the path, since status answers from memory and the
    // next start reads the file.
    EXPECT_EQ(read_text(config_path()), before);
    EXPECT_FALSE(state->launcher.config.uo_dir.has_value());
}

TEST_F(WindowCommands, SetUoDirAdoptsOnlyAPassingFolder) {
    const fs::path good = tmp.path / "good";
    make_uo_dir(good);
    // An extra file on top of a complete set: it brings one warning, and the folder is adopted
    // nevertheless.
    write_file(good / "verdata.mul", "v");
    const fs::path partial = tmp.path / "partial";
    make_uo_dir(partial, 2);  // anim.mul and anim.idx missing
    const fs::path few = tmp.path / "few";
    // Five of nine are missing. From that many the summary says the folder is no installation,
    // while two missing files are listed by name.
    make_uo_dir(few, 5);
    write_file(tmp.path / "file", "x");
    const std::string before = read_text(config_path());

    struct Case {
        std::string path;
        std::string reply;
    };
    // The raw strings use the delimiter j because the text contains a closing bracket followed by
    // a quote, which would end a plain raw string early.
    const Case refused[] = {
        {"",
         R"j({"missing":["(klasör yok)"],"ok":false,"summary":"Bu klasörde eksik dosyalar var: (klasör yok)","warnings":[]})j"},
        {(tmp.path / "file").string(),
         R"j({"missing":["(klasör yok)"],"ok":false,"summary":"Bu klasörde eksik dosyalar var: (klasör yok)","warnings":[]})j"},
        {partial.string(),
         R"j({"missing":["anim.mul","anim.idx"],"ok":false,"summary":"Bu klasörde eksik dosyalar var: anim.mul, anim.idx","warnings":[]})j"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.path);
        const CallAnswer a = shell.run("set_uo_dir", {{"path", c.path}});
        // Two different verdicts: the call succeeds, and the "ok" inside the reply says whether
        // the folder passed. An unsuitable folder is an ordinary answer, unlike the overlap with
        // the data folder, which fails the call.
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.json, c.reply);
    }
    const json advice = json::parse(shell.run("set_uo_dir", {{"path", few.string()}}).json);
    EXPECT_EQ(advice["ok"], false);
    EXPECT_EQ(advice["missing"].size(), 5u);
    EXPECT_TRUE(
        advice["summary"].get<std::string>().starts_with("Bu klasör Ultima Online Classic Client kurulumu değil"));
    EXPECT_EQ(read_text(config_path()), before);
    EXPECT_FALSE(state->launcher.config.uo_dir.has_value());

    const CallAnswer a = shell.run("set_uo_dir", {{"path", good.string()}});
    ASSERT_TRUE(a.ok);
    const json reply = json::parse(a.json);
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["missing"], json::array());
    ASSERT_EQ(reply["warnings"].size(), 1u);
    EXPECT_TRUE(reply["summary"].get<std::string>().starts_with("Klasör kullanılabilir ama dikkat: "));
    // Loaded from disk again, to show that the path was written; the status call after it shows
    // the copy in memory.
    EXPECT_EQ(load_config(state->launcher.dir).value().uo_dir, good.string());
    EXPECT_EQ(status()["uo_ok"], true);
}

TEST_F(WindowCommands, SetAccountTrimsAndEmptyMeansAbsent) {
    struct Case {
        std::string name;
        std::optional<std::string> stored;
    };
    // The rows run on the same profile, so order matters: the blank name follows a stored one and
    // must clear it, not merely leave an absent name absent. Only the ends are trimmed, so the
    // blank inside "Ali Veli" stays.
    const Case cases[] = {
        {"  Ali Veli \t", "Ali Veli"},
        {"\xC2\xA0Zeynep\xE3\x80\x80", "Zeynep"},  // no-break and ideographic spaces
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"Çağrı", "Çağrı"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CallAnswer a = shell.run("set_account", {{"name", c.name}});
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.json, "null");
        EXPECT_EQ(load_config(state->launcher.dir).value().account, c.stored);
        // Both branches are wrapped in json because the conditional operator needs one common
        // type; an absent account must show as null, not as an empty string.
        EXPECT_EQ(status()["account"], c.stored ? json(*c.stored) : json(nullptr));
    }
}

TEST_F(WindowCommands, SetDilStoresEnOnlyForExactlyEn) {
    // "en" comes first so that "EN" has something to overwrite: a command that merely ignored
    // unknown values would leave "en" stored. Unlike set_account, nothing is trimmed, so " en" and
    // "en " become "tr".
    const std::pair<const char*, const char*> cases[] = {{"en", "en"}, {"EN", "tr"}, {" en", "tr"}, {"de", "tr"},
                                                         {"", "tr"},   {"tr", "tr"}, {"en ", "tr"}};
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given);
        EXPECT_EQ(shell.run("set_dil", {{"dil", given}}).json, "null");
        EXPECT_EQ(load_config(state->launcher.dir).value().dil, stored);
        EXPECT_EQ(status()["dil"], stored);
    }
}

TEST_F(WindowCommands, AFailedConfigWriteIsTheSystemTextAndTheChangeStandsInMemory) {
    // A folder in place of config.json: the rename fails, also for root.
    fs::remove(config_path());
    // The inner folder keeps config.json from being empty, so a plain remove of that path would
    // fail as well as a rename onto it.
    fs::create_directories(config_path() / "x");
    const fs::path good = tmp.path / "good";
    make_uo_dir(good);
    const std::pair<const char*, json> calls[] = {
        {"set_account", {{"name", "Ayşe"}}}, {"set_dil", {{"dil", "en"}}}, {"set_uo_dir", {{"path", good.string()}}}};
    for (const auto& [name, args] : calls) {
        SCOPED_TRACE(name);
        const CallAnswer a = shell.run(name, args);
        EXPECT_FALSE(a.ok);
        const std::string text = json::parse(a.json).get<std::string>();
        EXPECT_FALSE(text.empty());
        // Without this check a rejected argument would pass too, since it also gives a failed call
        // with a text that is not empty.
        EXPECT_EQ(text.find("invalid args"), std::string::npos);
    }
    // The commands change the config in memory and do not roll it back when the write fails.
    // Memory is then ahead of the disk, and status reports the new values.
    const json s = status();
    EXPECT_EQ(s["account"], "Ayşe");
    EXPECT_EQ(s["dil"], "en");
    EXPECT_EQ(s["uo_dir"], good.string());
}

TEST_F(WindowCommands, TwoStatusCallsAtOnceAreBothAnsweredInTurn) {
    std::shared_ptr<PendingCall> first, second;
    {
        // The block ends before the waits below, because neither call can be answered until the
        // lock is released.
        std::lock_guard hold(state->launcher_lock);
        first = shell.call("status");
        second = shell.call("status");
        // Both queue behind the holder; neither answers meanwhile.
        while (state->launcher_lock.queued() < 3) std::this_thread::yield();
        EXPECT_FALSE(first->answered());
        EXPECT_FALSE(second->answered());
    }
    ASSERT_TRUE(first->wait().has_value());
    ASSERT_TRUE(second->wait().has_value());
    EXPECT_EQ(first->peek()->json, second->peek()->json);
}

// The order of the results is fixed only because each thread is known to be queued before the next
// is started; without that the system could run them in any order.
TEST(FifoMutex, WaitersAreServedInTheOrderTheyAsked) {
    FifoMutex m;
    std::vector<int> order;
    std::vector<std::thread> threads;
    // Held by the test so that all eight threads have to queue. queued() counts the holder as
    // well: after thread 0 it must reach 2, after thread 7 it must reach 9.
    m.lock();
    for (int i = 0; i < 8; ++i) {
        // i is captured by value, as the loop goes on changing it while the thread runs.
        threads.emplace_back([&, i] {
            std::lock_guard g(m);
            // The vector has no lock of its own; m guards it, and the test reads it only after the
            // joins.
            order.push_back(i);
        });
        // Each waiter takes its ticket before the next one starts.
        while (m.queued() < static_cast<std::uint64_t>(i) + 2) std::this_thread::yield();
    }
    m.unlock();
    for (auto& t : threads) t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(BusyGuardClaim, OneClaimAtATimeAndTheFlagClearsWithTheGuard) {
    std::atomic<bool> flag{false};
    {
        auto first = BusyGuard::claim(flag);
        ASSERT_TRUE(first.has_value());
        // A failed claim holds no guard, so the end of second must not clear a flag that belongs
        // to first.
        auto second = BusyGuard::claim(flag);
        ASSERT_FALSE(second.has_value());
        EXPECT_EQ(second.error().message, "Zaten bir işlem sürüyor");
        EXPECT_TRUE(flag.load());  // the refusal leaves it to the owner
    }
    EXPECT_FALSE(flag.load());

    // Many claims at the same instant: exactly one wins.
    std::atomic<int> wins{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // Keeps the winner's guard alive until every thread has tried. If it died inside its thread,
    // the flag would clear and a later thread could win too, giving a count above 1. Each thread
    // writes only its own slot, so the vector needs no lock.
    std::vector<std::optional<BusyGuard>> held(16);
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            if (auto g = BusyGuard::claim(flag)) {
                ++wins;
                // The moved-from guard is destroyed at the end of the if and must leave the flag
                // alone, or the claim would be lost while its new owner still exists.
                held[i].emplace(std::move(*g));
            }
        });
    // Releases the spinning threads together, so that the claims really compete.
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(wins.load(), 1);
    // Destroying the stored guard is what clears the flag.
    held.clear();
    EXPECT_FALSE(flag.load());
}

TEST_F(WindowCommands, DisariAcHandsOnlyWebAddressesToTheOpener) {
    FakeOpener opener;
    const std::string accepted[] = {"https://tarvex.com/guides", "http://", "http://x/a b;$(rm -rf ~)'\"`",
                                    "https://tarvex.com/?a=1&b=2|x"};
    for (const std::string& url : accepted) {
        SCOPED_TRACE(url);
        const CallAnswer a = shell.run("disari_ac", {{"url", url}});
        EXPECT_TRUE(a.ok) << a.json;
        EXPECT_EQ(a.json, "null");
    }
    // The answer can come before the started program has recorded its arguments, so the test waits
    // for all four starts.
    const auto starts = opener.wait_for(std::size(accepted));
    ASSERT_EQ(starts.size(), std::size(accepted));
    // The programs run side by side and may record in any order. A multiset ignores the order but
    // still counts repeats.
    std::multiset<std::string> seen, expected(std::begin(accepted), std::end(accepted));
    for (const auto& args : starts) {
        ASSERT_EQ(args.size(), 1u);  // one argv element, never split by a shell
        seen.insert(args[0]);
    }
    EXPECT_EQ(seen, expected);

    // Near misses of the accepted beginnings: capitals, one slash short, a leading blank or dash,
    // besides other schemes and plain paths.
    const std::string refused[] = {"HTTPS://tarvex.com", "Http://x",       "https:/",   "file:///etc/passwd",
                                   "mailto:a@b.c",       "ftp://x",        "",          "javascript:alert(1)",
                                   " https://x",         "/usr/bin/xterm", "-https://x"};
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        const CallAnswer a = shell.run("disari_ac", {{"url", url}});
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.json, json_text("desteklenmeyen adres: " + url));
    }
    // A start that should not have happened would show up only after the answer, so it is given a
    // moment to appear. The count must still be the four accepted addresses.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(opener.starts().size(), std::size(accepted));
}

TEST_F(WindowCommands, OpenProfileOpensTheDataFolderAndWaitsForTheLock) {
    FakeOpener opener;
    std::shared_ptr<PendingCall> call;
    {
        // With the test as holder, queued() reaches 2 once the command itself waits for the lock.
        // Only then does it mean something that there is no answer and no start.
        std::lock_guard hold(state->launcher_lock);
        call = shell.call("open_profile");
        while (state->launcher_lock.queued() < 2) std::this_thread::yield();
        EXPECT_FALSE(call->answered());
        EXPECT_TRUE(opener.starts().empty());
    }
    const auto answer = call->wait();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->json, "null");
    const auto starts = opener.wait_for(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], (std::vector<std::string>{state->launcher.paths.root.string()}));
}

TEST_F(WindowCommands, AnOpenerThatCannotStartIsTheSystemText) {
    ::setenv("PATH", (tmp.path / "nowhere").c_str(), 1);
    // The address passes the check on its beginning, so what fails is the search for a program in
    // a PATH that names a folder nobody created.
    const CallAnswer a = shell.run("disari_ac", {{"url", "https://tarvex.com"}});
    EXPECT_FALSE(a.ok);
    // The system's own wording for a missing file, passed on as a JSON string with nothing added.
    EXPECT_EQ(a.json, json_text("No such file or directory"));
    EXPECT_FALSE(shell.run("open_profile").ok);
}

TEST_F(WindowCommands, SelfUpdateCommandsWithoutTheComponentAnswerAnErrorText) {
    for (const char* name : {"launcher_update_check", "launcher_update_apply"}) {
        const CallAnswer a = shell.run(name);
        EXPECT_FALSE(a.ok);
        // Only the form is checked: the error has to be a JSON string, whatever it says.
        EXPECT_TRUE(json::parse(a.json).is_string());
    }
}

TEST_F(WindowCommands, SiteCommandsNeverFail) {
    // Port 9 on loopback refuses at once.
    EXPECT_EQ(shell.run("duyurular", {{"site", "http://127.0.0.1:9/"}, {"dil", "tr"}}).json, "[]");
    // An unreachable site is a successful call with null here, while duyurular gives an empty
    // list. The site is given once with and once without a closing slash.
    const CallAnswer durum = shell.run("sunucu_durumu", {{"site", "http://127.0.0.1:9"}, {"dil", "en"}});
    EXPECT_TRUE(durum.ok);
    EXPECT_EQ(durum.json, "null");
}
