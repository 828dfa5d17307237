/*
 * Starts the shell, opens its windows and carries calls and events between the pages and the
 * native side. start_shell fills the shared state, and on_ready opens the configured windows once
 * the event loop turns. on_message checks a page's call and passes it to a shell operation or to
 * the invoke hook, with PendingReply guarding the answer; deliver_event goes the other way by
 * running a script in the windows. RunningShell keeps the state alive, while callbacks hold it
 * weakly and lock it when they run.
 */
#include "shell/shell.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include <openssl/crypto.h>

#include "base/hex.hpp"
#include "platform/env.hpp"
#include "window/main_thread.hpp"
#include "platform/random.hpp"
#include "window/web_window.hpp"
#include "shell/allow_list.hpp"
#include "shell/byte_escapes.hpp"
#include "shell/core_ops.hpp"
#include "shell/detached_task.hpp"
#include "shell/scheme_handler.hpp"
#include "shell/shell_scripts.hpp"
#include "shell/shell_state.hpp"

namespace tarvex::shell {

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Bytes that are not UTF-8 become U+FFFD instead of raising an exception, which matters in the
// destructor of PendingReply, where a throw would end the process.
std::string dump(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }

// One call of the page, answered at most once, from any thread.
struct PendingReply {
    window::WebReply reply;
    std::string name;
    std::atomic<bool> answered{false};

    explicit PendingReply(window::WebReply r) : reply(std::move(r)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    // kind 'r' resolves the page's promise, 'e' rejects it; `value` is JSON text.
    void answer(char kind, std::string value) {
        // exchange hands back the old value, so of two threads answering at once just one sees
        // false and sends; later answers are dropped.
        if (answered.exchange(true)) return;
        // The kind is a one-character prefix of the JSON text: resolving with null sends "rnull".
        reply(kind + value);
    }

    // A handler that dropped its call still settles the page's promise.
    ~PendingReply() { answer('e', dump("Command " + name + " gave no answer")); }
};

// The surface is owned by the state, so the raw pointer may be followed only while `state` is
// locked.
struct SurfaceLink {
    std::weak_ptr<ShellState> state;
    ShellSurface* surface;
};

// The slash belongs to the test: without it, a host that merely begins with the local one would
// pass.
bool is_local_uri(std::string_view uri) { return uri.starts_with(std::string(LOCAL_ORIGIN) + "/"); }

// The key is a secret from other frames: compared in time that does not
// depend on where the first wrong byte is.
bool has_bridge_key(std::string_view text, std::string_view key) {
    // An empty or short key never matches, and the text must be at least as long as the key so
    // that the comparison stays inside it.
    if (key.size() != BRIDGE_KEY_LENGTH || text.size() < key.size()) return false;
    return CRYPTO_memcmp(text.data(), key.data(), key.size()) == 0;
}

Result<std::string> new_bridge_key() {
    // One byte gives two hex digits, so half the key length in random bytes fills the key.
    unsigned char bytes[BRIDGE_KEY_LENGTH / 2];
    TRY(platform::fill_random(bytes));
    return hex_digest(bytes);
}

void on_message(const SurfaceLink& link, std::string text, window::WebReply reply) {
    auto state = link.state.lock();
    // Wrapped before the first check, so that the returns below and a handler that never answers
    // all settle the promise.
    auto pending = std::make_shared<PendingReply>(std::move(reply));
    // The order matters: the surface is touched only once the state is known to be alive.
    if (!state || !link.surface->window) return pending->answer('e', dump("shell is gone"));
    ShellSurface& surface = *link.surface;
    const bool local = is_local_uri(window::current_uri(*surface.window));
    // Only the bridge script of the shell's own top-level page holds the key:
    // a message from any other frame, or from a page of another origin, is
    // refused before it is read.
    if (!local || !has_bridge_key(text, state->bridge_key)) {
        return pending->answer('e', dump("call refused: not from the shell's page"));
    }
    ordered_json msg = parse_with_byte_escapes(std::string_view(text).substr(state->bridge_key.size()));
    // Text that is not JSON parses to a discarded value, which is no object and so ends here as
    // well.
    if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string() || !msg.contains("args") ||
        !msg["args"].is_object()) {
        return pending->answer('e', dump("malformed call"));
    }
    const std::string name = msg["cmd"].get<std::string>();
    pending->name = name;

    try {
        // Shell operations and application commands part here. The allow list is asked before the
        // table, so a refused name gets the refusal whether or not a handler exists.
        if (is_shell_operation(name)) {
            if (!is_allowed(state->context.acl, name, surface.label, local)) {
                return pending->answer('e', dump(acl_refusal(name)));
            }
            auto op = state->operations.find(name);
            if (op == state->operations.end()) {
                return pending->answer('e', dump(op_unsupported(name)));
            }
            // The three callbacks share `pending`. The first two write a value as JSON, the third
            // passes on text that is JSON already; when the last copy goes unanswered, the
            // destructor rejects the call.
            OpCall call{name, std::move(msg["args"]), [pending](const json& v) { pending->answer('r', dump(v)); },
                        [pending](const json& v) { pending->answer('e', dump(v)); },
                        [pending](std::string json_text) { pending->answer('r', std::move(json_text)); }};
            return op->second(surface, std::move(call));
        }
        CallRecord record{name, json(std::move(msg["args"])), state->app,
                          [pending](std::string v) { pending->answer('r', std::move(v)); },
                          [pending](std::string v) { pending->answer('e', std::move(v)); }};
        // True means the hook has taken the call and may answer later from any thread. An empty
        // hook counts as not taken.
        const bool taken = state->invoke && state->invoke(std::move(record));
        if (!taken) pending->answer('e', dump("Command " + name + " not found"));
    } catch (const std::exception& e) {
        // Has no effect if the handler had already answered before it threw.
        pending->answer('e', dump(e.what()));
    }
}

// The view stays on the shell's own origin: other addresses are opened by
// the launcher's commands in the player's browser, never inside the window.
bool may_navigate(std::string_view uri) { return is_local_uri(uri) || uri == "about:blank" || uri == "about:srcdoc"; }

// The surface belongs to the state: once that is gone, so is the surface.
void on_closed(const SurfaceLink& link) {
    auto state = link.state.lock();
    if (!state) return;
    // Null marks the window as closed for on_message, deliver_event and exit. The surface object
    // itself stays in the state, so pointers to it remain good.
    link.surface->window = nullptr;
    // Closing the last window ends the main loop, and run_shell then leaves the process with code
    // 0.
    if (--state->open_windows == 0) window::quit_main_loop(*state->loop);
}

window::WebIcon web_icon(const WindowIcon& icon) { return {icon.width, icon.height, icon.rgba}; }

Status create_window(const std::shared_ptr<ShellState>& state, const WindowConfig& wc) {
    auto owned = std::make_unique<ShellSurface>();
    // Taken before the owner moves into `surfaces`: moving a unique_ptr leaves the object where it
    // is, so the link stays right.
    ShellSurface* surface = owned.get();
    surface->label = wc.label;
    auto link = std::make_shared<SurfaceLink>(SurfaceLink{state, surface});

    window::WebWindowSpec spec;
    spec.title = wc.title;
    spec.width = wc.width;
    spec.height = wc.height;
    spec.center = wc.center;
    spec.resizable = wc.resizable;
    spec.decorations = wc.decorations;
    spec.visible = wc.visible;
    spec.focus = wc.focus;
    spec.closable = wc.closable;
    if (wc.background)
        spec.background = window::WebColor{wc.background->r, wc.background->g, wc.background->b, wc.background->a};
    spec.icon = web_icon(state->context.icon);
    // The top frame of the shell's own pages only: the scripts carry the key.
    for (const auto& src : state->context.scripts) spec.scripts.push_back(with_bridge_key(src, state->bridge_key));
    spec.script_pages = std::string(LOCAL_ORIGIN) + "/*";
    spec.message_channel = std::string(MESSAGE_CHANNEL);
    // Being set is enough; the variable's value is not looked at.
    spec.console_to_stdout = platform::env_raw("TARVEX_SHELL_CONSOLE").has_value();
    spec.start_uri = std::string(LOCAL_ORIGIN) + "/" + wc.url;
    spec.on_message = [link](std::string text, window::WebReply reply) {
        on_message(*link, std::move(text), std::move(reply));
    };
    spec.allow_navigation = may_navigate;
    spec.on_closed = [link] { on_closed(*link); };

    auto opened = window::open_web_window(*state->web_context, std::move(spec));
    // Nothing has been added to the state yet, so a failed window leaves no surface and no count
    // behind.
    if (!opened.window) return fail("sayfa kanalı açılamadı");
    surface->window = opened.window;
    state->surfaces.push_back(std::move(owned));
    ++state->open_windows;
    // Loaded last: a call from the page's first script must find the surface's window set.
    window::load_start_page(*opened.window);
    return {};
}

// _exit skips the normal clean-up, stream flushing included, so both streams are flushed by hand.
[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(101);
}

// The first turn of the event loop: windows, then the set-up hook.
void on_ready(const std::weak_ptr<ShellState>& weak) {
    auto state = weak.lock();
    if (!state) return;
    for (const auto& wc : state->context.config.windows)
        if (auto r = create_window(state, wc); !r) die("pencere oluşturulamadı: " + r.error().message);
    // Set after the whole loop, so that all_windows_closed cannot take the time before the first
    // window for the end. The set-up hook can count on the windows being there.
    state->windows_created = true;
    if (state->setup)
        if (auto r = state->setup(state->app); !r) die("setup step failed: " + r.error().message);
}

}  // namespace

// The name is quoted here, but the payload is pasted in as it stands and must be JSON text:
// "saved" with {"n":1} calls deliver("saved",{"n":1}). A page without the core script ignores the
// event.
void deliver_event(ShellState& state, const std::optional<std::string>& target, const std::string& name,
                   std::string_view payload) {
    // A JSON text is a script expression as it stands; it is not parsed and
    // written again, which would re-sort its keys.
    const std::string js =
        "window.__tarvexShellCore&&window.__tarvexShellCore.deliver(" + dump(name) + "," + std::string(payload) + ");";
    for (const auto& s : state.surfaces) {
        // Closed windows are skipped; without a target every open one gets the event.
        if (!s->window || (target && *target != s->label)) continue;
        window::evaluate_script(*s->window, js);
    }
}

// The default hooks let a builder run as it is: set-up succeeds, and invoke takes no call, so
// application commands answer "not found".
ShellBuilder default_shell_builder() {
    ShellBuilder b;
    b.setup = [](const AppHandle&) -> Status { return {}; };
    b.invoke = [](CallRecord) { return false; };
    return b;
}

void add_component(ShellBuilder& builder, ShellComponent component) {
    builder.components.push_back(std::move(component));
}

Result<RunningShell> start_shell(ShellBuilder builder, AppContext context) {
    if (!window::init_window_system()) return fail("ekran açılamadı");

    auto state = std::make_shared<ShellState>();
    state->context = std::move(context);
    state->invoke = std::move(builder.invoke);
    state->setup = std::move(builder.setup);
    state->operations = core_operations(state);
    state->loop = window::new_main_loop();
    // Needed before any window opens, since create_window writes the key into the page scripts.
    auto key = new_bridge_key();
    if (!key) return fail("sayfa kanalı açılamadı", key.error());
    state->bridge_key = std::move(*key);

    auto app = std::make_shared<ShellApp>();
    // The state owns the app, so the app's functions may hold the state only weakly.
    std::weak_ptr<ShellState> weak = state;
    app->emit = [weak](const std::string& name, const std::string& payload) {
        // The payload becomes part of a script, so text that is not JSON is turned away. True
        // means handed to the main thread, not delivered: the state may be gone by then and is
        // locked again.
        if (!json::accept(payload) || weak.expired()) return false;
        window::run_on_main([weak, name, payload] {
            if (auto s = weak.lock()) deliver_event(*s, std::nullopt, name, payload);
        });
        return true;
    };
    // A task that cannot start is reported on stderr, as the caller gets no result. With a thread
    // for each task, blocking ones need no separate path.
    auto spawn = [](std::function<void()> task) {
        if (auto r = spawn_detached(std::move(task)); !r) std::fprintf(stderr, "%s\n", r.error().chain().c_str());
    };
    app->spawn = spawn;
    app->spawn_blocking = spawn;
    // Callable from any thread: windows are destroyed on the main thread before the process ends
    // with the given code.
    app->exit = [weak](int code) {
        window::run_on_main([weak, code] {
            if (auto s = weak.lock())
                for (const auto& surface : s->surfaces)
                    if (surface->window) window::destroy_window(*surface->window);
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(code);
        });
    };
    state->app = app;

    for (auto& c : builder.components) {
        if (c.init)
            if (auto r = c.init(app, state->context); !r) return fail(c.name + " başlatılamadı", r.error());
        // Merged after the component's init has succeeded. Assignment replaces an operation of the
        // same name, a built-in one included.
        for (auto& [name, op] : c.operations) state->operations[name] = std::move(op);
    }

    state->web_context = window::new_web_context(LOCAL_SCHEME, [weak](const window::SchemeRequest& request) {
        if (auto s = weak.lock()) return serve_local_request(s->context, request);
        return window::SchemeResponse{404, "Not Found", "", "text/plain", {}};
    });

    // Windows do not exist yet when start_shell returns; they are created once the main loop runs.
    window::run_when_ready([weak] { on_ready(weak); });
    return RunningShell{app, state};
}

// Returns only when the start fails; otherwise it blocks in the main loop and then ends the
// process.
Error run_shell(ShellBuilder builder, AppContext context) {
    auto shell = start_shell(std::move(builder), std::move(context));
    if (!shell) return shell.error();
    window::run_main_loop(*shell->state->loop);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

// The result belongs to the state and is also found after its window has closed, with `window`
// null.
ShellSurface* find_surface(const RunningShell& shell, const std::string& label) {
    for (const auto& s : shell.state->surfaces)
        if (s->label == label) return s.get();
    return nullptr;
}

bool all_windows_closed(const RunningShell& shell) {
    return shell.state->windows_created && shell.state->open_windows == 0;
}

}  // namespace tarvex::shell
