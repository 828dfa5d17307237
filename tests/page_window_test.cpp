// The real launcher window under a private X server: the embedded page, the
// real command dispatcher and set-up step, against the fixture update server
// and the fixture web site. Catches what the page's own tests cannot: a
// command or argument name that the dispatcher does not know, an asset the
// page asks for under a wrong name, a security policy that blocks the page.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "config/build_app_context.hpp"
#include "config/ui_assets.hpp"
#include "lib/uo_check.hpp"
#include "main/commands.hpp"
#include "window/web_window.hpp"
#include "shell/folder_dialog.hpp"
#include "shell/shell.hpp"
#include "support/fixture_process.hpp"
#include "support/page_eval.hpp"
#include "support/temp_folder.hpp"
#include "support/update_server.hpp"

// Last: Xlib defines macros (Status, None) that clash with names above.
#include <gdk/gdkx.h>

// GTK and fontconfig keep caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgtk-3\nleak:libgdk-3\nleak:libfontconfig\nleak:libwebkit2gtk\nleak:libjavascriptcoregtk\n"
           "leak:libglib-2.0\nleak:libgobject-2.0\nleak:libgio-2.0\nleak:libcairo\nleak:libpango\n";
}

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace tarvex::testing;

json site_routes() {
    const json news = {{"items",
                        {{{"date", "2026-12-20T10:00:00Z"},
                          {"title", "Kış etkinliği başladı"},
                          {"summary", "Ödüller sizi bekliyor."},
                          {"image", nullptr},
                          {"url", "/news/1"}}}}};
    return {{"/api/news", {{"body", news.dump()}}}, {"/api/status", {{"body", R"({"online":42,"up":true})"}}}};
}

struct PageWindow : ::testing::Test {
    TempFolder tmp{"tarvex-window"};
    std::optional<UpdateServer> server;
    std::optional<FixtureProcess> site;
    shell::RunningShell shell;

    void SetUp() override {
        if (!tarvex::testing::have_web_display()) GTEST_SKIP() << "Xvfb is not available";
        server.emplace(UpdateServer::start());
        site.emplace(start_fixture("site_server.py", {site_routes().dump()}));
        const std::string website = "http://127.0.0.1:" + std::to_string(site->port);

        for (auto name : REQUIRED_UO_FILES) write_file(tmp.path / "uo" / name, "demo " + std::string(name));
        write_file(tmp.path / "patch" / "art.mul", std::string(200000, 'a'));
        server->publish(tmp.path / "patch", {{"generated", "window-1"}, {"shard", {{"website", website}}}});

        setenv("HOME", (tmp.path / "home").c_str(), 1);
        setenv("LOCALAPPDATA", (tmp.path / "local").c_str(), 1);
        for (const char* v : {"USERPROFILE", "TARVEX_PROFIL", "TARVEX_SUNUCU", "TARVEX_KANAL"}) unsetenv(v);
        write_file(data() / "config.json",
                   json{{"uo_dir", (tmp.path / "uo").string()}, {"base_url", server->base_url()}}.dump());
    }

    void TearDown() override {
        if (!shell.state) return;
        if (auto* s = shell::find_surface(shell, "main"); s && s->window) window::destroy_window(*s->window);
        pump_until([&] { return shell::all_windows_closed(shell); }, 2000);
    }

    fs::path data() const { return tmp.path / "local" / "Tarvex"; }

    void start() {
        auto ctx = build_app_context(ui_assets());
        ASSERT_TRUE(ctx) << ctx.error().chain();
        auto builder = shell::default_shell_builder();
        shell::add_component(builder, shell::folder_dialog_component());
        builder.setup = [](const shell::AppHandle& app) { return setup_app(app); };
        builder.invoke = dispatch_command;
        auto running = shell::start_shell(std::move(builder), std::move(*ctx));
        ASSERT_TRUE(running) << running.error().chain();
        shell = std::move(*running);
        ASSERT_TRUE(pump_until([&] { return view() != nullptr; }));
        ASSERT_TRUE(pump_until([&] {
            return !webkit_web_view_is_loading(view()) && eval("document.readyState") == "\"complete\"";
        })) << "page did not load";
    }

    WebKitWebView* view() {
        auto* s = shell::find_surface(shell, "main");
        return s && s->window ? WEBKIT_WEB_VIEW(window::native_view(*s->window)) : nullptr;
    }

    bool pump_until(const std::function<bool()>& done, int ms = 30000) { return tarvex::testing::pump_until(done, ms); }

    // `body` run as an async function in the page; its result as JSON text.
    std::string eval(const std::string& body) { return tarvex::testing::page_eval(view(), body, 30000); }

    std::string text_of(const std::string& id) {
        return eval("(document.getElementById('" + id + "') || {}).textContent");
    }
};

TEST_F(PageWindow, ThePageStartsUpdatesByItselfAndShowsTheSite) {
    // Chunks come slowly, so the run's "progress" events can be seen on the page.
    server->fault("chunks/*", json::array({{{"delay_ms", 3000}, {"times", 10}}}));
    start();

    // status: the main panel, not the first-run folder choice.
    ASSERT_TRUE(pump_until([&] { return eval("!document.getElementById('ana').hidden") == "true"; }));
    EXPECT_EQ(eval("document.getElementById('kurulum').hidden"), "true");

    // The page's own update run draws its progress under the main button.
    EXPECT_TRUE(pump_until([&] {
        return eval(
                   "['Oyun istemcisi indiriliyor', 'UO dosyaları hazırlanıyor', 'Dosyalar güncelleniyor']"
                   ".some(t => document.getElementById('durumSatir').textContent.startsWith(t)) && "
                   "!document.getElementById('bar').hidden && "
                   "document.getElementById('barFill').style.width.endsWith('%')") == "true";
    })) << text_of("durumSatir");

    // preflight, then the page's own update run, then a check that finds nothing due.
    ASSERT_TRUE(pump_until([&] {
        std::error_code ec;
        return fs::exists(data() / "state.json", ec) &&
               read_text(data() / "state.json").find("window-1") != std::string::npos;
    })) << "the page did not run the update";
    EXPECT_TRUE(fs::exists(data() / "client" / "art.mul"));
    EXPECT_TRUE(pump_until([&] { return text_of("durumSatir") == json("Her şey güncel").dump(); }))
        << text_of("durumSatir");
    EXPECT_EQ(eval("document.getElementById('btnPlay').disabled"), "false");

    // duyurular and sunucu_durumu with the shard's website.
    EXPECT_TRUE(pump_until([&] { return text_of("duyuru").find("Kış etkinliği başladı") != std::string::npos; }))
        << text_of("duyuru");
    EXPECT_TRUE(pump_until([&] { return eval("!document.getElementById('canli').hidden") == "true"; }));
    EXPECT_NE(text_of("canliYazi").find("42"), std::string::npos) << text_of("canliYazi");

    // The heading typeface and the background come from the embedded files.
    EXPECT_EQ(eval("document.fonts.ready.then(() => [...document.fonts].some(f => f.family.includes('Cinzel') && "
                   "f.status === 'loaded'))"),
              "true");
    EXPECT_TRUE(pump_until([&] {
        return eval(
                   "[...document.images].filter(i => i.getAttribute('src') === 'ocak.jpg')"
                   ".every(i => i.complete && i.naturalWidth > 0)") == "true";
    }));
    EXPECT_EQ(eval("document.images.length > 0"), "true");
}

TEST_F(PageWindow, SettingsSheetCommandsReachTheNativeSide) {
    start();
    ASSERT_TRUE(pump_until([&] { return text_of("durumSatir") == json("Her şey güncel").dump(); }))
        << text_of("durumSatir");

    // set_dil from the language switch: stored, and the page redrawn in English.
    eval("document.querySelector('[data-dil=\"en\"]').click()");
    EXPECT_TRUE(pump_until([&] {
        return read_text(data() / "config.json").find("\"dil\": \"en\"") != std::string::npos;
    })) << read_text(data() / "config.json");
    EXPECT_TRUE(pump_until([&] {
        return eval("document.getElementById('btnPlay').textContent") == "\"PLAY\"" ||
               eval("document.getElementById('btnPlay').textContent") == "\"Play\"";
    })) << eval("document.getElementById('btnPlay').textContent");

    // The title bar's shell operations are allowed to the page.
    EXPECT_EQ(eval("window.tarvexShell.window.minimize()"), "null");

    // set_account from the account editor.
    eval("document.getElementById('btnDegistir').click()");
    eval(
        "(() => { const g = document.getElementById('hesapGiris'); g.value = '  Ali Veli '; "
        "document.getElementById('btnTamam').click(); })()");
    EXPECT_TRUE(pump_until([&] {
        return read_text(data() / "config.json").find("\"account\": \"Ali Veli\"") != std::string::npos;
    })) << read_text(data() / "config.json");
}

}  // namespace
}  // namespace tarvex
