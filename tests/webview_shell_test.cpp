// The web-view shell under a private X server: page calls through
// window.tarvexShell, the allow-list, events, the security policy in force,
// and the window's geometry. Each test starts its own Xvfb; without Xvfb
// they are skipped.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/version.hpp"
#include "config/build_app_context.hpp"
#include "config/app_config_data.hpp"
#include "window/web_window.hpp"
#include "shell/brotli.hpp"
#include "shell/folder_dialog.hpp"
#include "shell/shell.hpp"
#include "shell/shell_scripts.hpp"
#include "shell/shell_state.hpp"
#include "support/fixture_process.hpp"
#include "support/page_eval.hpp"

// Last: Xlib defines macros (Status, None) that clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

// GTK and fontconfig keep caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer drops a leak when one of these names occurs in a module, function or file name
    // of its stack. Leaks whose stacks touch none of these libraries are still reported.
    return "leak:libgtk-3\nleak:libgdk-3\nleak:libfontconfig\nleak:libwebkit2gtk\nleak:libjavascriptcoregtk\n"
           "leak:libglib-2.0\nleak:libgobject-2.0\nleak:libgio-2.0\nleak:libcairo\nleak:libpango\n";
}

namespace tarvex {
namespace {

using json = nlohmann::json;
using shell::EmbeddedAssets;

// A test page: one script file, one inline script (which the policy must
// stop), a drag region with a child.
constexpr const char* TEST_PAGE = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>t</title></head>
<body>
<div id="bar" data-shell-drag-region style="height: 40px"><span id="child">handle</span></div>
<script src="/page.js"></script>
<script>window.inlineRan = true;</script>
@IMAGES@
</body></html>
)";

// Leaves a flag from a script file, the counterpart of the flag in the inline script: the policy
// must let this one run and stop the other.
constexpr const char* PAGE_SCRIPT = "window.pageScriptRan = true;";

// Run inside a child frame: every way it has to the native side, reported to
// the top page by postMessage.
constexpr const char* CHILD_SCRIPT = R"JS((async function () {
  const out = { shell: typeof window.tarvexShell, core: typeof window.__tarvexShellCore, replies: [] };
  const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvexShell;
  out.channel = typeof h;
  if (h) {
    const call = JSON.stringify({ cmd: 'echo', args: {} });
    for (const text of [call, '0'.repeat(32) + call, 'x'.repeat(32) + call]) {
      try { out.replies.push(String(await h.postMessage(text))); } catch (e) { out.replies.push('THROWN ' + e); }
    }
  }
  try { out.parent = typeof parent.tarvexShell; } catch (e) { out.parent = 'blocked'; }
  parent.postMessage({ frame: window.name, out: out }, '*');
})();
)JS";

// 1x1 PNG
constexpr const char* DATA_PNG =
    "data:image/"
    "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

// Two small hex digits, high half first: for 0xf6, c >> 4 is 15 and c & 15 is 6, which gives "f6".
std::string fmt_hex(unsigned char c) {
    static constexpr char digits[] = "0123456789abcdef";
    return {digits[c >> 4], digits[c & 15]};
}

// An asset's address and its Brotli-compressed bytes. EmbeddedAssets is given pointers into
// stored, so these objects must outlive the shell that serves them.
struct StoredFile {
    std::string key;
    std::string stored;
};

// Runs a real shell and its main window with a fake command hook behind it. The test thread is
// also the one that turns the GTK main loop, so nothing arrives from the page while a test merely
// computes; waits are therefore written as predicates for pump_until. files stands before shell
// because members are destroyed in reverse order, which keeps the asset bytes alive until the
// shell is gone.
struct ShellFixture : ::testing::Test {
    std::vector<StoredFile> files;  // the assets' bytes live here
    shell::RunningShell shell;
    std::vector<shell::CallRecord> kept;  // calls the fake hook answers later

    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so start() is not reached without a
        // display.
        if (!tarvex::testing::have_web_display()) GTEST_SKIP() << "Xvfb is not available";
    }

    // GoogleTest calls this after a skipped SetUp too, when there is no state and nothing to
    // close. Otherwise the window is destroyed and the loop is turned for up to 2 seconds, so that
    // the closing can finish before the next test opens its own window.
    void TearDown() override {
        if (!shell.state) return;
        for (const char* label : {"main"})
            if (auto* s = shell::find_surface(shell, label); s && s->window) window::destroy_window(*s->window);
        pump_until([&] { return shell::all_windows_closed(shell); }, 2000);
    }

    // Builds the page with images in place of the 8 characters of @IMAGES@. files is filled
    // completely before the loop takes pointers into it; adding to it or assigning it later, while
    // the shell runs, would leave those pointers dangling.
    EmbeddedAssets assets(const std::string& images = "") {
        std::string page = TEST_PAGE;
        page.replace(page.find("@IMAGES@"), 8, images);
        files = {{"/index.html", shell::brotli_compress(page)},
                 {"/page.js", shell::brotli_compress(PAGE_SCRIPT)},
                 {"/child.js", shell::brotli_compress(CHILD_SCRIPT)}};
        EmbeddedAssets a;
        for (const auto& f : files)
            a.files.push_back({f.key, {reinterpret_cast<const std::uint8_t*>(f.stored.data()), f.stored.size()}});
        a.script_hashes = shell::shell_script_hashes();
        // The page's list of hashes stays empty, so its inline script has none to be admitted by;
        // script_hashes covers the shell's own scripts.
        a.page_hashes["/index.html"] = {};
        return a;
    }

    // A command hook that knows "echo" (answers at once with its name and
    // arguments), "later" (answers from a task thread) and "fails".
    std::atomic<int> calls_taken{0};
    // Returning true takes the call, even if its answer comes later; false leaves it to be
    // rejected as not found. calls_taken grows before the name is looked at, so an unchanged count
    // proves that a refused call did not get this far.
    shell::CommandHook fake_hook() {
        return [this](shell::CallRecord call) {
            ++calls_taken;
            if (call.name == "echo") {
                call.resolve(json{{"name", call.name}, {"args", call.args}}.dump());
                return true;
            }
            if (call.name == "later") {
                // The app pointer is taken out first, because call, with its app member, is moved
                // into the task. The 50 ms sleep lets the hook return well before the answer is
                // given.
                auto app = call.app;
                app->spawn([call = std::move(call)]() mutable {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    call.resolve(json("from a task").dump());
                });
                return true;
            }
            if (call.name == "hex") {  // the bytes of the argument `path`
                std::string hex;
                for (unsigned char c : call.args["path"].get<std::string>()) hex += fmt_hex(c);
                call.resolve(json(hex).dump());
                return true;
            }
            if (call.name == "fails") {
                // Answers and rejections are handed over as JSON text, so plain words must first
                // be dumped into a quoted JSON string.
                call.reject(json("Zaten bir işlem sürüyor").dump());
                return true;
            }
            return false;
        };
    }

    // Starts the shell on the test page and returns once the page has loaded. It waits in two
    // steps, as view() is null until the window exists and the loading checks need a real view. A
    // failed ASSERT here leaves start() but does not end the test that called it.
    void start(const std::string& images = "") {
        auto ctx = build_app_context(assets(images));
        ASSERT_TRUE(ctx) << ctx.error().chain();
        auto builder = shell::default_shell_builder();
        shell::add_component(builder, shell::folder_dialog_component());
        builder.invoke = fake_hook();
        auto running = shell::start_shell(std::move(builder), std::move(*ctx));
        ASSERT_TRUE(running) << running.error().chain();
        // Stored before the waits, because view() looks in this member and TearDown needs it to
        // close the window if a wait fails.
        shell = std::move(*running);
        ASSERT_TRUE(pump_until([&] { return view() != nullptr; }));
        ASSERT_TRUE(pump_until([&] {
            // The native check comes first, so no script is run while the page is still coming in.
            // eval gives JSON text, hence the quotes inside the expected string.
            return !webkit_web_view_is_loading(view()) && eval("document.readyState") == "\"complete\"";
        })) << "page did not load";
    }

    // Looks the surface up at each call instead of keeping a pointer that would dangle once the
    // window closes. The result is null when the surface or its window is missing, and window()
    // below keeps the same rule.
    WebKitWebView* view() {
        auto* s = shell::find_surface(shell, "main");
        return s && s->window ? WEBKIT_WEB_VIEW(window::native_view(*s->window)) : nullptr;
    }
    // A name before :: is looked up among namespaces and types, so window::native_window still
    // finds the namespace although this method is called window too. The same holds for the member
    // shell.
    GtkWindow* window() {
        auto* s = shell::find_surface(shell, "main");
        return s && s->window ? GTK_WINDOW(window::native_window(*s->window)) : nullptr;
    }

    // Gives false when the time runs out first. With a predicate that stays false it is a plain
    // pause during which GTK events are still handled, which is how the drag and zoom tests use
    // it.
    bool pump_until(const std::function<bool()>& done, int ms = 20000) { return tarvex::testing::pump_until(done, ms); }

    // `body` run as an async function in the page; its result as JSON text.
    std::string eval(const std::string& body) { return tarvex::testing::page_eval(view(), body, 20000); }
};

// Covers the ways a call can end: answered inside the hook, answered from a task, and rejected.
// The last check sends three echo calls and one later call together; Promise.all resolves with 4
// results just when none of them is lost or rejected.
TEST_F(ShellFixture, PageCallsReachTheCommandHookAndGetItsAnswers) {
    start();
    // Both sides are compared as parsed values, so spacing and the order of keys do not count
    // here.
    EXPECT_EQ(json::parse(eval("window.tarvexShell.core.invoke('echo', {path: 'C:/UO', n: 2})")),
              (json{{"name", "echo"}, {"args", {{"path", "C:/UO"}, {"n", 2}}}}));
    // An answer given on another thread reaches the page.
    EXPECT_EQ(eval("window.tarvexShell.core.invoke('later')"), "\"from a task\"");
    // A rejection carries the handler's value unchanged.
    EXPECT_EQ(eval("window.tarvexShell.core.invoke('fails')"), "\"THROWN: Zaten bir işlem sürüyor\"");
    // Several calls in flight at once are each answered.
    EXPECT_EQ(eval("Promise.all([1,2,3].map(i => window.tarvexShell.core.invoke('echo', {i})).concat("
                   "[window.tarvexShell.core.invoke('later')])).then(r => r.length)"),
              "4");
}

// The text shows where a call stopped. An operation the shell knows but withholds gives "not
// allowed by ACL"; a name it does not know goes on to the hook, whose false turns into "not
// found".
TEST_F(ShellFixture, UnknownCommandsAndRefusedShellOperationsAreRejectedWithTheirTexts) {
    start();
    // Names are taken exactly as given: 'status ' keeps its trailing space, so its text has two
    // spaces before "not", and 'Play' is quoted with its capital.
    const std::pair<const char*, const char*> cases[] = {
        {"window.tarvexShell.core.invoke('Play')", "Command Play not found"},
        {"window.tarvexShell.core.invoke('status ')", "Command status  not found"},
        {"window.tarvexShell.core.invoke('window|set_title', {title: 'x'})",
         "Command window|set_title not allowed by ACL"},
        {"window.tarvexShell.core.invoke('window|maximize')", "Command window|maximize not allowed by ACL"},
        {"window.tarvexShell.core.invoke('dialog|save')", "Command dialog|save not allowed by ACL"},
        {"window.tarvexShell.core.invoke('dialog|message', {message: 'x'})",
         "Command dialog|message not allowed by ACL"},
        {"window.tarvexShell.updater.check()", "Command updater|check not allowed by ACL"},
        {"window.tarvexShell.updater.downloadAndInstall()", "Command updater|download_and_install not allowed by ACL"},
        // An operation that the facility does not have goes to the dispatcher.
        {"window.tarvexShell.core.invoke('window|no_such_thing')", "Command window|no_such_thing not found"},
        {"window.tarvexShell.core.invoke('window|bogus')", "Command window|bogus not found"},
        {"window.tarvexShell.core.invoke('dialog|bogus')", "Command dialog|bogus not found"},
    };
    // eval reports a rejection as "THROWN: " and its value, itself as JSON text, so the expected
    // text is dumped to get the same quotes and escapes.
    for (auto [call, text] : cases) EXPECT_EQ(eval(call), json(std::string("THROWN: ") + text).dump()) << call;
    // Allowed shell operations run.
    EXPECT_EQ(eval("window.tarvexShell.core.invoke('window|is_decorated')"), "false");
    EXPECT_EQ(eval("window.tarvexShell.core.invoke('window|is_resizable')"), "false");
    EXPECT_EQ(eval("window.tarvexShell.core.invoke('window|title')"), "\"Tarvex Launcher\"");
    EXPECT_EQ(eval("window.tarvexShell.core.invoke('app|version')"), "\"" TARVEX_VERSION "\"");
    // The page's own shape of the global object.
    EXPECT_EQ(eval("Object.keys(window.tarvexShell).sort().join(',')"), "\"core,dialog,updater,window\"");
}

TEST_F(ShellFixture, NativeEventsReachEveryListenerUntilItUnlistens) {
    start();
    // The first listener keeps whole events, the second just their payloads. Both listen calls are
    // awaited, so they are registered before the first emit; the first one yields the function
    // that ends its listening, kept in window.stop.
    ASSERT_EQ(eval("(async () => { window.got = []; window.other = [];"
                   " window.stop = await window.tarvexShell.core.listen('progress', e => window.got.push(e));"
                   " await window.tarvexShell.core.listen('progress', e => window.other.push(e.payload));"
                   " return 'ok'; })()"),
              "\"ok\"");
    // The escaped quotes, the Turkish letters and the key order would show up a payload that was
    // parsed and written again: sorted keys would begin with done, not phase.
    const std::string payload = R"({"phase":"manifest","label":"Güncelleme \"bilgisi\" alınıyor","done":0,"total":1})";
    // emit is called off the GTK thread and joined at once. The main loop stands still during the
    // join, so emit has to queue the event and return; waiting for the page in there would hang
    // the test.
    std::thread([&] { EXPECT_TRUE(shell.app->emit("progress", payload)); }).join();
    ASSERT_TRUE(pump_until([&] { return eval("window.other.length") == "1"; }));
    // The text as the emitter wrote it, keys in its order.
    EXPECT_EQ(eval("window.other[0]"), payload);
    auto got = json::parse(eval("window.got"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["event"], "progress");
    EXPECT_EQ(got[0]["payload"], json::parse(payload));
    EXPECT_EQ(json::parse(eval("window.other"))[0], json::parse(payload));

    // Another event name reaches neither; after unlisten only the second hears.
    EXPECT_TRUE(shell.app->emit("launcher_update_install", "null"));
    // From here got must stay at 1 while other goes to 2. The wait is on other, because a listener
    // that should stay silent offers nothing to wait for.
    eval("window.stop()");
    EXPECT_TRUE(shell.app->emit("progress", "[65536,null]"));
    ASSERT_TRUE(pump_until([&] { return eval("window.other.length") == "2"; }));
    EXPECT_EQ(eval("window.got.length"), "1");
    EXPECT_EQ(eval("window.other[1]"), "[65536,null]");
    // A payload that is not JSON is not sent.
    EXPECT_FALSE(shell.app->emit("progress", "{broken"));
    // The page may emit too (the allow-list grants it), and hears itself.
    EXPECT_EQ(eval("window.tarvexShell.core.invoke('event|emit', {event: 'progress',"
                   " payload: {phase: 'files', label: 'art.mul', done: 2, total: 9, z: {b: 1, a: 2}}})"),
              "null");
    ASSERT_TRUE(pump_until([&] { return eval("window.other.length") == "3"; }));
    // The nested object written by the page keeps its order as well, b before a.
    EXPECT_EQ(eval("window.other[2]"), R"({"phase":"files","label":"art.mul","done":2,"total":9,"z":{"b":1,"a":2}})");
}

// Tries the native channel from three places: the page itself without the bridge, a child frame of
// the same origin and a sandboxed one. Each try must be answered with a refusal, and calls_taken
// must not move after the one proper call.
TEST_F(ShellFixture, OnlyTheTopLevelPageReachesTheNativeSide) {
    start();
    // The page's own frame: its bridge works, the bare channel without the
    // bridge's key does not.
    EXPECT_EQ(eval("window.tarvexShell.core.invoke('echo').then(r => r.name)"), "\"echo\"");
    // Read after the proper call, so that growth from here on means a refused call got through.
    const int before = calls_taken.load();
    EXPECT_EQ(eval("window.webkit.messageHandlers.tarvexShell.postMessage("
                   "JSON.stringify({cmd: 'echo', args: {}})).then(String)"),
              json(std::string("e") + json("call refused: not from the shell's page").dump()).dump());
    // The prefix has the key's length of 32, so length alone must not admit a call. The three
    // characters compared are the opening quote of the JSON text, the e that marks an error, and
    // the backslash of the escaped quote after it.
    EXPECT_EQ(eval("window.webkit.messageHandlers.tarvexShell.postMessage("
                   "'0'.repeat(32) + JSON.stringify({cmd: 'echo', args: {}})).then(String)")
                  .substr(0, 3),
              "\"e\\");
    // Nothing the page can read shows the key.
    const std::string& key = shell.state->bridge_key;
    ASSERT_EQ(key.size(), 32u);
    // Looks where a page could look: the source text of both invoke functions, the property names
    // of window and the document's markup.
    for (const char* probe : {"String(window.__tarvexShellCore.invoke)", "String(window.tarvexShell.core.invoke)",
                              "Object.getOwnPropertyNames(window).join(',')", "document.documentElement.outerHTML"})
        EXPECT_EQ(eval(probe).find(key), std::string::npos) << probe;

    // A child frame of the page's own origin and a sandboxed one of an opaque
    // origin, each trying every way it has.
    ASSERT_EQ(eval("(() => { window.reports = {};"
                   " window.addEventListener('message', e => { window.reports[e.data.frame] = e.data.out; });"
                   " for (const [name, sandbox] of [['same', null], ['opaque', 'allow-scripts']]) {"
                   "   const f = document.createElement('iframe'); f.name = name;"
                   "   if (sandbox) f.setAttribute('sandbox', sandbox);"
                   "   f.srcdoc = '<script src=\"tarvex://localhost/child.js\"></script>';"
                   "   document.body.appendChild(f); }"
                   " return 1; })()"),
              "1");
    // Each frame posts its findings under its own name, so two keys mean that both have reported.
    // The listener is added before the frames, so no report can come too early.
    ASSERT_TRUE(pump_until([&] { return eval("Object.keys(window.reports).length") == "2"; }, 20000))
        << eval("window.reports");
    const auto reports = json::parse(eval("window.reports"));
    for (const char* frame : {"same", "opaque"}) {
        SCOPED_TRACE(frame);
        const auto& out = reports[frame];
        EXPECT_EQ(out["shell"], "undefined");
        EXPECT_EQ(out["core"], "undefined");
        // child.js makes three tries if it finds the handler object and none if it does not.
        // Either outcome is accepted, as long as the number of replies fits and each reply is a
        // refusal.
        ASSERT_EQ(out["replies"].size(), out["channel"] == "object" ? 3u : 0u);
        for (const auto& reply : out["replies"]) {
            EXPECT_EQ(reply.get<std::string>().substr(0, 1), "e") << reply;
        }
    }
    // A frame of another origin cannot even see the page's bridge.
    EXPECT_EQ(reports["opaque"]["parent"], "blocked");
    EXPECT_EQ(calls_taken.load(), before) << "a call other than the bridge's reached the command hook";
}

TEST_F(ShellFixture, PagesAreServedWithThePolicyAndNoOtherHeader) {
    start();
    // The page fetches its own address and lists the header names it can read; an added header
    // would make the list longer.
    const auto headers = json::parse(eval("fetch('/index.html').then(r => [...r.headers.keys()].sort())"));
    // The policy is the one header of its own; nothing is added to it.
    EXPECT_EQ(headers, (json{"content-security-policy"})) << headers;
}

// Puts one remote and one embedded image into the page before it loads and checks what the policy
// let through. The fixture server counts its requests, so an image that was fetched and then
// hidden would be noticed as well.
TEST_F(ShellFixture, PolicyStopsInlineScriptsAndForeignImagesButNotTheShellOrPageScripts) {
    auto server = testing::start_fixture("image_server.py");
    const std::string remote = "http://127.0.0.1:" + std::to_string(server.port) + "/pic.png";
    start("<img id=\"remote\" src=\"" + remote + "\"><img id=\"data\" src=\"" + std::string(DATA_PNG) + "\">");
    EXPECT_EQ(eval("window.pageScriptRan === true"), "true");
    EXPECT_EQ(eval("window.inlineRan === undefined"), "true");
    EXPECT_EQ(eval("typeof window.tarvexShell.core.invoke"), "\"function\"");
    // complete also becomes true for an image that failed to load, so the wait ends for both.
    // naturalWidth then tells them apart: 1 for the embedded 1x1 picture, 0 for the blocked one.
    ASSERT_TRUE(pump_until([&] {
        return eval("document.getElementById('data').complete && document.getElementById('remote').complete") == "true";
    }));
    EXPECT_EQ(eval("document.getElementById('data').naturalWidth"), "1");
    EXPECT_EQ(eval("document.getElementById('remote').naturalWidth"), "0");
    // An inline style attribute still works.
    EXPECT_EQ(eval("(() => { const d = document.getElementById('bar'); d.setAttribute('style', 'width: 37px');"
                   " return d.getBoundingClientRect().width; })()"),
              "37");

    // The image server never saw a request.
    std::string count;
    // curl asks for the count from outside the web view, where the page's policy has no say.
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/count";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // curl_easy_setopt is variadic and cannot convert a closure, so the unary plus turns the
    // lambda into a plain function pointer first. Returning s * n tells curl that the whole block
    // was taken; a smaller number would abort the transfer.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
            static_cast<std::string*>(out)->append(p, s * n);
            return s * n;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &count);
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    curl_easy_cleanup(curl);
    EXPECT_EQ(count, "0");
}

TEST_F(ShellFixture, PageCannotNavigateTheWindowAway) {
    auto server = testing::start_fixture("image_server.py");
    start();
    const std::string remote = "http://127.0.0.1:" + std::to_string(server.port) + "/page";
    // The script returns right after asking for the new address, so eval has its answer whether or
    // not the window would go there.
    eval("(() => { location.href = '" + remote + "'; return 1; })()");
    // Nothing is meant to happen, so there is no condition to wait for: the loop is turned 50
    // times with 10 ms between, about half a second. FALSE keeps an iteration without events from
    // blocking.
    for (int i = 0; i < 50; ++i)
        g_main_context_iteration(nullptr, FALSE), std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(std::string(webkit_web_view_get_uri(view())), "tarvex://localhost/index.html");
    // Refusing the address must not cost the page its bridge, so one more call has to be answered.
    EXPECT_EQ(eval("window.tarvexShell.core.invoke('echo').then(r => r.name)"), "\"echo\"");
}

TEST_F(ShellFixture, WindowIsUndecoratedCentredAndOfTheConfiguredSize) {
    start();
    // The GDK window belongs to a realized widget, and its place on screen means something once it
    // is mapped, so this wait comes before the handles are taken.
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window()));
    Display* dpy = GDK_WINDOW_XDISPLAY(gdk);
    ::Window xid = GDK_WINDOW_XID(gdk);
    XSync(dpy, False);
    // The size may settle after mapping, so the attributes are polled rather than read once.
    ASSERT_TRUE(pump_until([&] {
        XWindowAttributes a;
        XGetWindowAttributes(dpy, xid, &a);
        return a.width == 900 && a.height == 600;
    }));
    int x = 0, y = 0;
    ::Window child;
    // Turns the window's own corner into root coordinates. The x and y among the attributes would
    // be relative to the parent, which need not be the root window.
    XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    // The test screen is 1280 by 1024, so the centred corner lies at 190, 212.
    EXPECT_EQ(x, (1280 - 900) / 2);
    EXPECT_EQ(y, (1024 - 600) / 2);

    // Motif hints: decorations flag set and no decorations asked for.
    Atom hints = XInternAtom(dpy, "_MOTIF_WM_HINTS", True);
    // The True above asks for an atom that already exists; None would mean that no client has used
    // the hint.
    ASSERT_NE(hints, None);
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(dpy, xid, hints, 0, 5, False, AnyPropertyType, &type, &format, &n, &after, &data),
              Success);
    // Item 2 is read below, so a shorter property has to end the test here.
    ASSERT_GE(n, 3u);
    // Xlib returns 32-bit property items as an array of long, even where long has 64 bits, so the
    // cast must be to unsigned long and not to a 32-bit type.
    auto* v = reinterpret_cast<unsigned long*>(data);
    EXPECT_TRUE(v[0] & 2);  // decorations field valid
    EXPECT_EQ(v[2], 0u);    // no decorations
    XFree(data);

    // Not resizable: the normal hints pin the size.
    XSizeHints size;
    long supplied;
    ASSERT_TRUE(XGetWMNormalHints(dpy, xid, &size, &supplied));
    // The size fields count just when their flags are set. Equal minimum and maximum, 900 by 600,
    // then leave no other size to choose.
    EXPECT_TRUE((size.flags & PMinSize) && (size.flags & PMaxSize));
    EXPECT_EQ(size.min_width, 900);
    EXPECT_EQ(size.max_width, 900);
    EXPECT_EQ(size.min_height, 600);
    EXPECT_EQ(size.max_height, 600);

    // A double press on a drag region leaves a fixed-size window as it is.
    eval(
        "(() => { const b = document.getElementById('bar');"
        " b.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, button: 0, detail: 2})); return 1; })()");
    // The second way to ask for maximizing. The event above, with detail 2, stands for the second
    // press of a double click; this call goes straight through the bridge.
    eval("window.tarvexShell.window.toggleMaximize()");
    XWindowAttributes after_toggle;
    XGetWindowAttributes(dpy, xid, &after_toggle);
    EXPECT_EQ(after_toggle.width, 900);
    EXPECT_EQ(after_toggle.height, 600);
    EXPECT_EQ(eval("window.tarvexShell.core.invoke('window|is_maximized')"), "false");
}

// Drives the pointer through XTest, so the presses reach the page as real input and the window is
// moved on the X server. The child is tried first: it must leave the window where it is, so the
// same start position serves for the second drag.
TEST_F(ShellFixture, PressingADragRegionMovesTheWindowButPressingItsChildDoesNot) {
    start();
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window()));
    Display* dpy = GDK_WINDOW_XDISPLAY(gdk);
    ::Window xid = GDK_WINDOW_XID(gdk);
    // XSync makes the server work through requests still queued, so the position read is the
    // current one.
    auto origin = [&] {
        XSync(dpy, False);
        int x = 0, y = 0;
        ::Window child;
        XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
        return std::pair{x, y};
    };
    // Gives an element's box in page pixels. drag adds them to the window's corner as screen
    // pixels, which works because the window has no frame and the page is shown at a ratio of 1.
    auto rect = [&](const char* id) {
        return json::parse(
            eval(std::string("(() => { const r = document.getElementById('") + id +
                 "').getBoundingClientRect(); return {x: r.left, y: r.top, w: r.width, h: r.height}; })()"));
    };
    // Press at a point of the page, move by (dx, dy) in steps, release.
    auto drag = [&](int px, int py, int dx, int dy) {
        // Taken once, before the press. The window itself moves during a drag, so targets based on
        // its current corner would run away from the pointer.
        auto [ox, oy] = origin();
        XTestFakeMotionEvent(dpy, -1, ox + px, oy + py, CurrentTime);
        XSync(dpy, False);
        pump_until([] { return false; }, 100);
        // The page counts presses in window.downs. Remembering the old count lets the wait after
        // the press end as soon as the page has seen it.
        const std::string before = eval("window.downs");
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XSync(dpy, False);
        // The page saw the press; give its drag call time to reach the shell.
        pump_until([&] { return eval("window.downs") != before; }, 10000);
        pump_until([] { return false; }, 300);
        for (int i = 1; i <= 10; ++i) {
            // Multiplying before dividing keeps the steps exact for distances that 10 does not
            // divide. For a move of 120, 60 the third step is 36, 18 from the press, and the tenth
            // lands on the full distance.
            XTestFakeMotionEvent(dpy, -1, ox + px + dx * i / 10, oy + py + dy * i / 10, CurrentTime);
            XSync(dpy, False);
            pump_until([] { return false; }, 30);
        }
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XSync(dpy, False);
        pump_until([] { return false; }, 300);
    };
    int event_base, error_base, major, minor;
    // The lambdas above have just been defined, so this check still comes before the first fake
    // event.
    if (!XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor)) GTEST_SKIP() << "no XTest";

    eval("(() => { window.downs = 0; document.addEventListener('mousedown', () => window.downs++); return 1; })()");
    const auto start_pos = origin();
    const auto child = rect("child");
    // 5 pixels inside the child's corner, so the press lands on the span and not on the bar around
    // it.
    drag(child["x"].get<int>() + 5, child["y"].get<int>() + 5, 120, 60);
    EXPECT_EQ(origin(), start_pos) << "a press on the region's child must not drag";

    const auto bar = rect("bar");
    // 20 pixels in from the right edge and halfway down the 40-pixel bar, well away from the child
    // at its left end.
    drag(bar["x"].get<int>() + bar["w"].get<int>() - 20, bar["y"].get<int>() + 20, 120, 60);
    EXPECT_TRUE(pump_until(
        [&] {
            return origin() == std::pair{start_pos.first + 120, start_pos.second + 60};
        },
        3000))
        << origin().first << "," << origin().second << " from " << start_pos.first << "," << start_pos.second;
    // With no button held there is nothing to drag with.
    EXPECT_EQ(eval("window.tarvexShell.window.startDragging()"), "\"THROWN: no pointer press to drag from\"");
}

TEST_F(ShellFixture, KeyboardZoomKeysLeaveThePageAtItsSize) {
    start();
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window()));
    Display* dpy = GDK_WINDOW_XDISPLAY(gdk);
    ::Window xid = GDK_WINDOW_XID(gdk);
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor)) GTEST_SKIP() << "no XTest";
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    // Puts the pointer in the middle of the 900 by 600 window. Fake keys go where real ones would,
    // to the window with the input focus, so the focus is set by hand next.
    XTestFakeMotionEvent(dpy, -1, x + 450, y + 300, CurrentTime);
    XSetInputFocus(dpy, xid, RevertToParent, CurrentTime);
    XSync(dpy, False);
    pump_until([] { return false; }, 200);
    // Without this count an unchanged zoom could just mean that the keys were lost on the way.
    eval("(() => { window.keys = 0; document.addEventListener('keydown', () => window.keys++); return 1; })()");
    const KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L);
    for (KeySym sym : {XK_plus, XK_equal, XK_KP_Add, XK_minus, XK_KP_Subtract}) {
        const KeyCode key = XKeysymToKeycode(dpy, sym);
        // A keycode of 0 means the keyboard map has no such key, and it is passed over. No Shift
        // is sent, so a key that carries both plus and equal arrives with its unshifted symbol.
        if (!key) continue;
        XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(dpy, key, True, CurrentTime);
        XTestFakeKeyEvent(dpy, key, False, CurrentTime);
        XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
        XSync(dpy, False);
        pump_until([] { return false; }, 100);
    }
    // The keys reached the page, and nothing zoomed.
    EXPECT_NE(eval("window.keys"), "0");
    // The zoom level is the web view's own figure; the inner size and pixel ratio are what the
    // page would notice if it were scaled some other way.
    EXPECT_EQ(webkit_web_view_get_zoom_level(view()), 1.0);
    EXPECT_EQ(eval("[window.innerWidth, window.innerHeight, window.devicePixelRatio]"), "[900,600,1]");
}

// The file chooser that the native dialog shows, once it is up.
GtkWidget* open_chooser() {
    GtkWidget* found = nullptr;
    // The list is ours to free, but its widgets are not referenced, so the pointer returned is
    // good just while the dialog lives.
    GList* all = gtk_window_list_toplevels();
    // Hidden choosers are passed over, so one that was closed but not yet destroyed is not taken
    // for the next. If several are visible, the last in the list is returned.
    for (GList* w = all; w; w = w->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    g_list_free(all);
    return found;
}

TEST_F(ShellFixture, FolderDialogAnswersTheChosenFolderOrNull) {
    start();
    // The process id keeps the folders of test runs side by side apart.
    const auto dir = std::filesystem::temp_directory_path() / ("tarvex-dialog-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "Ultima Online Klasörü");
    const auto chosen = dir / "Ultima Online Klasörü";

    // The promise is left running and its outcome parked in window.picked. It settles when the
    // dialog is answered, which this same thread does further down, so waiting for it inside eval
    // would block until the time ran out.
    eval(
        "(() => { window.picked = 'pending'; window.tarvexShell.dialog.open({directory: true, multiple: false,"
        " title: 'UO klasörünü seç'}).then(r => window.picked = r, e => window.picked = 'ERR ' + e); return 1; })()");
    GtkWidget* dlg = nullptr;
    ASSERT_TRUE(pump_until([&] { return (dlg = open_chooser()) != nullptr; }, 10000));
    EXPECT_EQ(std::string(gtk_window_get_title(GTK_WINDOW(dlg))), "UO klasörünü seç");
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dlg)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dlg), chosen.c_str());
    // The chooser moves to a folder once it has looked the folder up.
    const auto shows = [&](const std::filesystem::path& folder) {
        return pump_until(
            [&] {
                // The call returns a new string, or null when there is no current folder. Null is
                // tested before the comparison, and the string is freed on each turn of the wait.
                char* now = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dlg));
                const bool there = now && folder == now;
                g_free(now);
                return there;
            },
            10000);
    };
    // Accepting before the chooser has moved could pick the folder it showed earlier.
    ASSERT_TRUE(shows(chosen));
    gtk_dialog_response(GTK_DIALOG(dlg), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(pump_until([&] { return eval("window.picked") != "\"pending\""; }));
    EXPECT_EQ(eval("window.picked"), json(chosen.string()).dump());

    // A name that is not UTF-8 comes back to a command with its own bytes,
    // whatever the page does with the text between.
    const std::string odd_name = "UO \xff\xfe Kla\xf6s\xc3\xb6r\xed\xa0\x80";
    const auto odd = dir / odd_name;
    std::filesystem::create_directories(odd);
    eval(
        "(() => { window.picked = 'pending'; window.tarvexShell.dialog.open({directory: true})"
        ".then(r => window.picked = r, e => window.picked = 'ERR ' + e); return 1; })()");
    ASSERT_TRUE(pump_until([&] { return (dlg = open_chooser()) != nullptr; }, 10000));
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dlg), odd.c_str());
    ASSERT_TRUE(shows(odd));
    gtk_dialog_response(GTK_DIALOG(dlg), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(pump_until([&] { return eval("window.picked") != "\"pending\""; }));
    EXPECT_EQ(eval("typeof window.picked"), "\"string\"");
    std::string odd_hex;
    for (unsigned char c : odd.string()) odd_hex += fmt_hex(c);
    // The hex command reports the bytes its argument has on the native side, so the name has gone
    // to the page and back. Comparing hex keeps the raw bytes out of the JSON answer, since dump
    // throws on text that is not UTF-8.
    EXPECT_EQ(eval("window.tarvexShell.core.invoke('hex', {path: window.picked})"), json(odd_hex).dump());
    // The valid parts read as text on the page.
    EXPECT_NE(eval("window.picked").find("UO \\udcff\\udcfe Kla\\udcf6s\xc3\xb6r\\udced\\udca0\\udc80\""),
              std::string::npos)
        << eval("window.picked");

    // Cancelling must resolve the promise with null, not reject it. No rejection handler is given
    // here, so a rejection would leave picked at 'pending' and the wait below would fail.
    eval(
        "(() => { window.picked = 'pending'; window.tarvexShell.dialog.open({directory: true})"
        ".then(r => window.picked = r); return 1; })()");
    ASSERT_TRUE(pump_until([&] { return (dlg = open_chooser()) != nullptr; }, 10000));
    gtk_dialog_response(GTK_DIALOG(dlg), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(pump_until([&] { return eval("window.picked") != "\"pending\""; }));
    EXPECT_EQ(eval("window.picked"), "null");
    std::filesystem::remove_all(dir);
}

TEST_F(ShellFixture, ClosingTheWindowFromThePageClosesIt) {
    start();
    // Makes sure a window is open first; otherwise the check at the end could pass without the
    // close having done anything.
    EXPECT_FALSE(shell::all_windows_closed(shell));
    // The result is not looked at, since the page that would receive it is being closed.
    eval("window.tarvexShell.window.close()");
    EXPECT_TRUE(pump_until([&] { return shell::all_windows_closed(shell); }));
}

}  // namespace
}  // namespace tarvex
