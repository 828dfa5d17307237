// The window's self-update commands against a fixture feed: replies, events,
// and that nothing is installed or restarted unless the signature holds.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>

#include "base/version.hpp"
#include "config/build_app_context.hpp"
#include "config/ui_assets.hpp"
#include "main/launcher_update.hpp"
#include "main/launcher_update_commands.hpp"
#include "updater/self_update_shell.hpp"
#include "updater/updater.hpp"
#include "support/minisign_signer.hpp"
#include "support/release_server.hpp"
#include "support/temp_folder.hpp"

namespace tarvex {
namespace {

using testing::make_test_signer;
using testing::ReleaseServer;
using testing::TempFolder;
using testing::TestSigner;

std::vector<unsigned char> bytes(std::string_view s) { return {s.begin(), s.end()}; }

using tarvex::testing::read_text;

// One launcher with a fixture feed, a stand-in executable and a shell that
// records what the commands do with it.
struct Rig {
    TestSigner signer = make_test_signer();
    ReleaseServer server = ReleaseServer::start();
    TempFolder dir;
    std::filesystem::path exe = dir.path / "tarvex-launcher";
    shell::AppHandle app = std::make_shared<shell::ShellApp>();
    std::string target = updater::running_target();
    const std::string new_program = std::string(30, 'N');

    std::mutex m;
    std::vector<std::pair<std::string, std::string>> events;
    std::vector<std::string> restarts;
    std::vector<int> exits;
    bool emit_works = true;

    Rig() {
        std::ofstream(exe, std::ios::binary) << "old program";
        app->emit = [this](const std::string& name, const std::string& payload) {
            std::lock_guard lock(m);
            events.emplace_back(name, payload);
            return emit_works;
        };
        app->exit = [this](int code) { exits.push_back(code); };
        updater::SelfUpdateComponent c;
        c.config.endpoints = {server.feed_url()};
        c.config.pubkey = signer.public_key();
        c.config.allow_plain_http = true;
        c.version = "0.3.10";
        c.executable = exe;
        c.relaunch = [this](const std::filesystem::path& p) -> Status {
            restarts.push_back(p.string());
            return {};
        };
        app->manage(std::make_shared<updater::SelfUpdateComponent>(std::move(c)));
        server.put("new", new_program);
    }

    void offer(const std::string& version, const std::string& signature, nlohmann::json rule = nlohmann::json::object(),
               nlohmann::json notes = "Yeni sürüm") {
        rule["file"] = "new";
        server.route("/dl/new", rule);
        server.feed({{"version", version},
                     {"notes", notes},
                     {"pub_date", "2026-12-20T10:00:00Z"},
                     {"platforms", {{target, {{"url", server.url("/dl/new")}, {"signature", signature}}}}}});
    }
    std::string good_signature() const { return signer.sign(bytes(new_program)); }

    int downloads() const {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path == "/dl/new";
        return n;
    }
    void expect_untouched() {
        EXPECT_EQ(read_text(exe), "old program");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
        EXPECT_TRUE(restarts.empty());
        EXPECT_TRUE(exits.empty());
    }
};

TEST(LauncherUpdateCheck, Replies) {
    Rig rig;
    struct Case {
        const char* what;
        std::function<void(Rig&)> set_up;
        std::string reply;  // JSON text, or the error text when `fails`
        bool fails = false;
    };
    const Case cases[] = {
        {"newer release", [](Rig& r) { r.offer("0.3.17", "s"); }, R"({"version":"0.3.17","notes":"Yeni sürüm"})"},
        {"canonical version with notes null", [](Rig& r) { r.offer("1.0.0-rc.1+b2", "s", {}, nullptr); },
         R"({"version":"1.0.0-rc.1+b2","notes":null})"},
        {"same version", [](Rig& r) { r.offer("0.3.10", "s"); }, "null"},
        {"older version", [](Rig& r) { r.offer("0.3.9", "s"); }, "null"},
        {"no content", [](Rig& r) { r.server.feed_text("", 204); }, "null"},
        {"no entry for this platform",
         [](Rig& r) {
             r.server.feed(
                 {{"version", "0.3.17"}, {"platforms", {{"windows-x86_64", {{"url", "u"}, {"signature", "s"}}}}}});
         },
         "null"},
        {"feed missing", [](Rig& r) { r.server.feed_text("", 404); },
         "Could not fetch a valid release JSON from the remote", true},
        {"malformed feed", [](Rig& r) { r.server.feed_text("[1,2]"); }, "the release JSON is invalid: not an object",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.set_up(rig);
        auto reply = launcher_update_check(rig.app);
        if (c.fails) {
            ASSERT_FALSE(reply);
            EXPECT_EQ(reply.error().message, c.reply);
        } else {
            ASSERT_TRUE(reply) << reply.error().message;
            EXPECT_EQ(*reply, c.reply);
        }
    }
    EXPECT_TRUE(rig.events.empty());
    EXPECT_EQ(rig.downloads(), 0);
    rig.expect_untouched();
}

TEST(LauncherUpdateCheck, AnswersThePageCall) {
    Rig rig;
    std::vector<std::string> resolved, rejected;
    auto call_with = [&] {
        shell::CallRecord call;
        call.name = "launcher_update_check";
        call.app = rig.app;
        call.resolve = [&](std::string json) { resolved.push_back(std::move(json)); };
        call.reject = [&](std::string json) { rejected.push_back(std::move(json)); };
        return call;
    };
    rig.offer("0.4.0", "s", {}, "\"alıntı\"");
    launcher_update_check_command(call_with());
    rig.server.feed_text("", 404);
    launcher_update_check_command(call_with());
    EXPECT_EQ(resolved, (std::vector<std::string>{R"({"version":"0.4.0","notes":"\"alıntı\""})"}));
    EXPECT_EQ(rejected, (std::vector<std::string>{R"("Could not fetch a valid release JSON from the remote")"}));
}

TEST(LauncherUpdateApply, InstallsTheVerifiedReleaseAndRestarts) {
    Rig rig;
    rig.offer("0.3.17", rig.good_signature(), {{"pieces", {10, 20}}, {"gap", 0.1}});
    auto reply = launcher_update_apply(rig.app);
    EXPECT_FALSE(reply.has_value()) << (reply && !*reply ? reply->error().message : "answered");

    EXPECT_EQ(read_text(rig.exe), rig.new_program);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir.path), {}), 1);
    EXPECT_EQ(rig.restarts, (std::vector<std::string>{rig.exe.string()}));
    EXPECT_EQ(rig.exits, (std::vector<int>{0}));

    // Progress events count up to the whole length, then one install event.
    ASSERT_GE(rig.events.size(), 2u);
    std::uint64_t last = 0;
    for (std::size_t i = 0; i + 1 < rig.events.size(); ++i) {
        EXPECT_EQ(rig.events[i].first, "launcher_update_progress");
        const auto payload = nlohmann::json::parse(rig.events[i].second);
        ASSERT_TRUE(payload.is_array() && payload.size() == 2) << rig.events[i].second;
        EXPECT_GT(payload[0].get<std::uint64_t>(), last);
        last = payload[0].get<std::uint64_t>();
        EXPECT_EQ(payload[1], 30);
    }
    EXPECT_EQ(last, 30u);
    EXPECT_EQ(rig.events.back(), (std::pair<std::string, std::string>{"launcher_update_install", "null"}));
    // Pieces sent apart arrive apart.
    if (rig.events.size() == 3) {
        EXPECT_EQ(rig.events[0].second, "[10,30]");
        EXPECT_EQ(rig.events[1].second, "[30,30]");
    }
}

TEST(LauncherUpdateApply, NothingNewerOrNoPlatform) {
    Rig rig;
    rig.offer("0.3.10", rig.good_signature());
    auto reply = launcher_update_apply(rig.app);
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ(**reply, "null");

    rig.server.feed_text("", 204);
    reply = launcher_update_apply(rig.app);
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ(**reply, "null");

    // Unlike the check, the install names the missing platform.
    rig.server.feed({{"version", "0.3.17"}, {"platforms", {{"windows-x86_64", {{"url", "u"}, {"signature", "s"}}}}}});
    reply = launcher_update_apply(rig.app);
    ASSERT_TRUE(reply && !*reply);
    EXPECT_EQ(reply->error().message,
              "the platform `" + rig.target + "` was not found in the response `platforms` object");

    EXPECT_TRUE(rig.events.empty());
    EXPECT_EQ(rig.downloads(), 0);
    rig.expect_untouched();
}

TEST(LauncherUpdateApply, RefusedDownloadsInstallNothing) {
    const TestSigner stranger = make_test_signer();
    struct Case {
        const char* what;
        std::function<void(Rig&)> set_up;
        std::string message_start;
        bool install_event;
    };
    const Case cases[] = {
        {"signature of other content", [](Rig& r) { r.offer("0.3.17", r.signer.sign(bytes("something else"))); },
         "the update's signature does not match its content", true},
        {"signed by another key", [&](Rig& r) { r.offer("0.3.17", stranger.sign(bytes(r.new_program))); },
         "the update was signed with key ", true},
        {"trusted comment changed",
         [](Rig& r) {
             auto file = r.signer.sign_file(bytes(r.new_program));
             file.trusted_comment += " (edited)";
             r.offer("0.3.17", file.encoded());
         },
         "the update's trusted comment does not match its signature", true},
        {"signature not decodable", [](Rig& r) { r.offer("0.3.17", "bm90IGEgc2lnbmF0dXJl"); },
         "the update's signature could not be decoded", true},
        {"download missing",
         [](Rig& r) {
             r.offer("0.3.17", r.good_signature(), {{"status", 404}});
         },
         "`Download request failed with status: 404 Not Found`", false},
        {"transfer broken off",
         [](Rig& r) {
             r.offer("0.3.17", r.good_signature(), {{"pieces", {5, 5, 5, 5}}, {"break_after", 3}, {"gap", 0.05}});
         },
         "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        c.set_up(rig);
        auto reply = launcher_update_apply(rig.app);
        ASSERT_TRUE(reply && !*reply);
        if (!c.message_start.empty()) {
            EXPECT_TRUE(reply->error().message.starts_with(c.message_start)) << reply->error().message;
        } else {
            EXPECT_FALSE(reply->error().message.empty());
        }
        const bool has_install = !rig.events.empty() && rig.events.back().first == "launcher_update_install";
        EXPECT_EQ(has_install, c.install_event);
        rig.expect_untouched();
    }
}

TEST(LauncherUpdateApply, FailingEventsChangeNothing) {
    Rig rig;
    rig.emit_works = false;
    rig.offer("0.3.17", rig.good_signature());
    auto reply = launcher_update_apply(rig.app);
    EXPECT_FALSE(reply.has_value());
    EXPECT_EQ(read_text(rig.exe), rig.new_program);
    EXPECT_EQ(rig.exits, (std::vector<int>{0}));
}

TEST(LauncherUpdateApply, WithoutTheComponentNothingHappens) {
    auto app = std::make_shared<shell::ShellApp>();
    auto check = launcher_update_check(app);
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error().message, "the self-update component is not configured");
    auto apply = launcher_update_apply(app);
    ASSERT_TRUE(apply && !*apply);
}

TEST(LauncherUpdateConfig, TheShippedSettingsGiveAnUpdater) {
    auto context = build_app_context(ui_assets());
    ASSERT_TRUE(context) << context.error().message;
    auto app = std::make_shared<shell::ShellApp>();
    const auto component = updater::self_update_shell_component();
    ASSERT_TRUE(component.init);
    ASSERT_TRUE(component.init(app, *context));
    const auto registered = app->managed<updater::SelfUpdateComponent>();
    ASSERT_TRUE(registered);
    EXPECT_FALSE(registered->config.allow_plain_http);
    EXPECT_EQ(registered->installer_kind, "nsis");

    auto updater = updater::obtain_updater(*registered);
    ASSERT_TRUE(updater) << updater.error().message;
    EXPECT_EQ(updater->current.to_string(), TARVEX_VERSION);
    EXPECT_EQ(updater->install_mode, updater::InstallMode::passive);
    ASSERT_EQ(updater->endpoints.size(), 1u);
    EXPECT_TRUE(updater->endpoints[0].starts_with("https://"));
    EXPECT_TRUE(updater->endpoints[0].ends_with("/launcher/latest.json"));
    EXPECT_EQ(registered->config.pubkey.size(), 152u);

    shell::AppConfig odd = context->config;
    odd.updater.install_mode = "loud";
    auto refused = updater::self_update_from_config(odd);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "the updater's install mode `loud` is unknown");
    odd.updater.install_mode = "basicUi";
    EXPECT_EQ(updater::self_update_from_config(odd)->config.install_mode, updater::InstallMode::basic_ui);
}

}  // namespace
}  // namespace tarvex
