#include "shell/shell.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <openssl/crypto.h>

#include "platform/random.hpp"
#include "shell/allow_list.hpp"
#include "shell/byte_escapes.hpp"
#include "shell/core_ops.hpp"
#include "shell/detached_task.hpp"
#include "shell/main_thread.hpp"
#include "shell/scheme_handler.hpp"
#include "shell/shell_scripts.hpp"
#include "shell/shell_state.hpp"

namespace tarvex::webview {

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

std::string dump(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }

// One call of the page, answered at most once, from any thread; the answer
// itself is handed to WebKit on the main thread.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    std::string name;
    std::atomic<bool> answered{false};

    PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), js(JSC_CONTEXT(g_object_ref(c))) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    // kind 'r' resolves the page's promise, 'e' rejects it; `value` is JSON text.
    void answer(char kind, std::string value) {
        if (answered.exchange(true)) return;
        auto* r = webkit_script_message_reply_ref(reply);
        auto* c = JSC_CONTEXT(g_object_ref(js));
        run_on_main([r, c, text = kind + value] {
            JSCValue* v = jsc_value_new_string(c, text.c_str());
            webkit_script_message_reply_return_value(r, v);
            g_object_unref(v);
            webkit_script_message_reply_unref(r);
            g_object_unref(c);
        });
    }

    ~PendingReply() {
        // A handler that dropped its call still settles the page's promise.
        answer('e', dump("Command " + name + " gave no answer"));
        run_on_main([r = reply, c = js] {
            webkit_script_message_reply_unref(r);
            g_object_unref(c);
        });
    }
};

struct SurfaceLink {
    std::weak_ptr<ShellState> state;
    ShellSurface* surface;
};

bool is_local_uri(const char* uri) {
    return uri && std::string_view(uri).starts_with(std::string(LOCAL_ORIGIN) + "/");
}

// The key is a secret from other frames: compared in time that does not
// depend on where the first wrong byte is.
bool has_bridge_key(std::string_view text, std::string_view key) {
    if (key.size() != BRIDGE_KEY_LENGTH || text.size() < key.size()) return false;
    return CRYPTO_memcmp(text.data(), key.data(), key.size()) == 0;
}

Result<std::string> new_bridge_key() {
    unsigned char bytes[BRIDGE_KEY_LENGTH / 2];
    if (auto ok = platform::fill_random(bytes); !ok) return fail(ok.error());
    static constexpr char digits[] = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        key.push_back(digits[b >> 4]);
        key.push_back(digits[b & 15]);
    }
    return key;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* link = static_cast<SurfaceLink*>(data);
    auto state = link->state.lock();
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    if (!state || !link->surface->view) {
        pending->answer('e', dump("shell is gone"));
        return TRUE;
    }
    std::string text;
    if (jsc_value_is_string(value)) {
        char* raw = jsc_value_to_string(value);
        text = raw;
        g_free(raw);
    }
    ShellSurface& surface = *link->surface;
    const bool local = is_local_uri(webkit_web_view_get_uri(surface.view));
    // Only the bridge script of the shell's own top-level page holds the key:
    // a message from any other frame, or from a page of another origin, is
    // refused before it is read.
    if (!local || !has_bridge_key(text, state->bridge_key)) {
        pending->answer('e', dump("call refused: not from the shell's page"));
        return TRUE;
    }
    ordered_json msg = parse_with_byte_escapes(std::string_view(text).substr(state->bridge_key.size()));
    if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string() || !msg.contains("args") ||
        !msg["args"].is_object()) {
        pending->answer('e', dump("malformed call"));
        return TRUE;
    }
    const std::string name = msg["cmd"].get<std::string>();
    pending->name = name;

    try {
        if (is_shell_operation(name)) {
            if (!is_allowed(state->context.acl, name, surface.label, local)) {
                pending->answer('e', dump(acl_refusal(name)));
                return TRUE;
            }
            auto op = state->operations.find(name);
            if (op == state->operations.end()) {
                pending->answer('e', dump(op_unsupported(name)));
                return TRUE;
            }
            OpCall call{name, std::move(msg["args"]),
                        [pending](const json& v) { pending->answer('r', dump(v)); },
                        [pending](const json& v) { pending->answer('e', dump(v)); },
                        [pending](std::string json_text) { pending->answer('r', std::move(json_text)); }};
            op->second(surface, std::move(call));
            return TRUE;
        }
        CallRecord record{name, json(std::move(msg["args"])), state->app,
                          [pending](std::string v) { pending->answer('r', std::move(v)); },
                          [pending](std::string v) { pending->answer('e', std::move(v)); }};
        const bool taken = state->invoke && state->invoke(std::move(record));
        if (!taken) pending->answer('e', dump("Command " + name + " not found"));
    } catch (const std::exception& e) {
        pending->answer('e', dump(e.what()));
    }
    return TRUE;
}

gboolean on_press(GtkWidget*, GdkEventButton* ev, gpointer data) {
    auto* s = static_cast<ShellSurface*>(data);
    if (ev->type == GDK_BUTTON_PRESS && ev->button == 1) {
        s->pressed = true;
        s->press_button = static_cast<int>(ev->button);
        s->press_x_root = static_cast<int>(ev->x_root);
        s->press_y_root = static_cast<int>(ev->y_root);
        s->press_time = ev->time;
    }
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* ev, gpointer data) {
    auto* s = static_cast<ShellSurface*>(data);
    s->minimized = ev->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
    s->maximized = ev->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
    s->fullscreen = ev->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
    s->focused = ev->new_window_state & GDK_WINDOW_STATE_FOCUSED;
    return FALSE;
}

// The view stays on the shell's own origin: other addresses are opened by
// the launcher's commands in the player's browser, never inside the window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string_view u = uri ? uri : "";
    if (is_local_uri(uri) || u == "about:blank" || u == "about:srcdoc") return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* link = static_cast<SurfaceLink*>(data);
    link->surface->view = nullptr;
    link->surface->window = nullptr;
    if (auto state = link->state.lock()) {
        if (--state->open_windows == 0) g_main_loop_quit(state->loop);
    }
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4)
        return;
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pix =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
    gtk_window_set_icon(window, pix);
    g_object_unref(pix);
    g_bytes_unref(bytes);
}

void set_background(GtkWindow* window, WebKitWebView* view, const Rgba& c) {
    GdkRGBA rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
    webkit_web_view_set_background_color(view, &rgba);
    // The window itself shows the colour until the view has painted.
    char css[96];
    std::snprintf(css, sizeof css, "window { background-color: rgba(%d,%d,%d,%.3f); }", c.r, c.g, c.b, c.a / 255.0);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

Status create_window(const std::shared_ptr<ShellState>& state, const WindowConfig& wc) {
    auto owned = std::make_unique<ShellSurface>();
    ShellSurface* surface = owned.get();
    surface->label = wc.label;
    auto* link = new SurfaceLink{state, surface};  // lives as long as the process

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    // The top frame of the shell's own pages only: the scripts carry the key.
    const std::string local_pages = std::string(LOCAL_ORIGIN) + "/*";
    const char* allow[] = {local_pages.c_str(), nullptr};
    for (const auto& src : state->context.scripts) {
        const std::string keyed = with_bridge_key(src, state->bridge_key);
        WebKitUserScript* script =
            webkit_user_script_new(keyed.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    }
    const std::string channel(MESSAGE_CHANNEL);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(ucm, channel.c_str(), nullptr))
        return fail("sayfa kanalı açılamadı");
    g_signal_connect(ucm, ("script-message-with-reply-received::" + channel).c_str(), G_CALLBACK(on_message), link);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    if (std::getenv("TARVEX_SHELL_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state->web_context,
                                              "user-content-manager", ucm, "settings", settings, nullptr));
    g_object_unref(ucm);
    g_object_unref(settings);
    surface->view = view;

    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    surface->window = window;
    gtk_window_set_title(window, wc.title.c_str());
    gtk_window_set_decorated(window, wc.decorations);
    gtk_window_set_resizable(window, wc.resizable);
    gtk_window_set_default_size(window, wc.width, wc.height);
    // A fixed-size window takes its size from its content.
    if (!wc.resizable) gtk_widget_set_size_request(GTK_WIDGET(view), wc.width, wc.height);
    gtk_window_set_deletable(window, wc.closable);
    if (wc.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_accept_focus(window, wc.focus);
    set_icon(window, state->context.icon);
    if (wc.background) set_background(window, view, *wc.background);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), surface);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), surface);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), link);

    state->surfaces.push_back(std::move(owned));
    ++state->open_windows;
    webkit_web_view_load_uri(view, (std::string(LOCAL_ORIGIN) + "/" + wc.url).c_str());
    if (wc.visible) {
        gtk_widget_show_all(GTK_WIDGET(window));
        if (wc.focus) gtk_window_present(window);
    }
    return {};
}

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(101);
}

// The first turn of the event loop: windows, then the set-up hook.
gboolean on_ready(gpointer data) {
    auto state = static_cast<std::weak_ptr<ShellState>*>(data)->lock();
    if (!state) return G_SOURCE_REMOVE;
    for (const auto& wc : state->context.config.windows)
        if (auto r = create_window(state, wc); !r) die("pencere oluşturulamadı: " + r.error().message);
    state->windows_created = true;
    if (state->setup)
        if (auto r = state->setup(state->app); !r) die("setup step failed: " + r.error().message);
    return G_SOURCE_REMOVE;
}

}  // namespace

void deliver_event(ShellState& state, const std::optional<std::string>& target, const std::string& name,
                   std::string_view payload) {
    // A JSON text is a script expression as it stands; it is not parsed and
    // written again, which would re-sort its keys.
    const std::string js = "window.__tarvexShellCore&&window.__tarvexShellCore.deliver(" + dump(name) + "," +
                           std::string(payload) + ");";
    for (const auto& s : state.surfaces) {
        if (!s->view || (target && *target != s->label)) continue;
        webkit_web_view_evaluate_javascript(s->view, js.c_str(), static_cast<gssize>(js.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
}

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
    if (!gtk_init_check(nullptr, nullptr)) return fail("ekran açılamadı");

    auto state = std::make_shared<ShellState>();
    state->context = std::move(context);
    state->invoke = std::move(builder.invoke);
    state->setup = std::move(builder.setup);
    state->operations = core_operations(state);
    state->loop = g_main_loop_new(nullptr, FALSE);
    auto key = new_bridge_key();
    if (!key) return fail("sayfa kanalı açılamadı", key.error());
    state->bridge_key = std::move(*key);

    auto app = std::make_shared<ShellApp>();
    std::weak_ptr<ShellState> weak = state;
    app->emit = [weak](const std::string& name, const std::string& payload) {
        if (!json::accept(payload) || weak.expired()) return false;
        run_on_main([weak, name, payload] {
            if (auto s = weak.lock()) deliver_event(*s, std::nullopt, name, payload);
        });
        return true;
    };
    auto spawn = [](std::function<void()> task) {
        if (auto r = spawn_detached(std::move(task)); !r) std::fprintf(stderr, "%s\n", r.error().chain().c_str());
    };
    app->spawn = spawn;
    app->spawn_blocking = spawn;
    app->exit = [weak](int code) {
        run_on_main([weak, code] {
            if (auto s = weak.lock())
                for (const auto& surface : s->surfaces)
                    if (surface->window) gtk_widget_destroy(GTK_WIDGET(surface->window));
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(code);
        });
    };
    state->app = app;

    for (auto& c : builder.components) {
        if (c.init)
            if (auto r = c.init(app, state->context); !r) return fail(c.name + " başlatılamadı", r.error());
        for (auto& [name, op] : c.operations) state->operations[name] = std::move(op);
    }

    state->web_context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(
        state->web_context, LOCAL_SCHEME,
        [](WebKitURISchemeRequest* request, gpointer data) {
            auto s = static_cast<std::weak_ptr<ShellState>*>(data)->lock();
            if (s) serve_local_request(s->context, request);
        },
        new std::weak_ptr<ShellState>(state), [](gpointer data) { delete static_cast<std::weak_ptr<ShellState>*>(data); });
    auto* security = webkit_web_context_get_security_manager(state->web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, LOCAL_SCHEME);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, LOCAL_SCHEME);

    g_idle_add_full(G_PRIORITY_HIGH_IDLE, on_ready, new std::weak_ptr<ShellState>(state),
                    [](gpointer data) { delete static_cast<std::weak_ptr<ShellState>*>(data); });
    return RunningShell{app, state};
}

Error run_shell(ShellBuilder builder, AppContext context) {
    auto shell = start_shell(std::move(builder), std::move(context));
    if (!shell) return shell.error();
    g_main_loop_run(shell->state->loop);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

ShellSurface* find_surface(const RunningShell& shell, const std::string& label) {
    for (const auto& s : shell.state->surfaces)
        if (s->label == label) return s.get();
    return nullptr;
}

bool all_windows_closed(const RunningShell& shell) {
    return shell.state->windows_created && shell.state->open_windows == 0;
}

}  // namespace tarvex::webview
