#include "window/web_window.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>

#include "window/main_thread.hpp"

namespace tarvex::window {

struct WebContext {
    WebKitWebContext* context;
    SchemeHandler handler;
};

struct WebWindow {
    WebWindowSpec spec;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    WebWindowState state;
    // The last primary-button press on the view: a drag starts from it.
    bool pressed = false;
    int press_button = 0;
    int press_x_root = 0;
    int press_y_root = 0;
    guint32 press_time = 0;
};

namespace {

void answer_scheme(WebKitURISchemeRequest* request, const SchemeResponse& r) {
    auto* bytes = g_bytes_new(r.body.data(), r.body.size());
    auto* stream = g_memory_input_stream_new_from_bytes(bytes);
    auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), r.reason.c_str());
    webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : r.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// WebKit's side of one page message; let go of on the main thread.
struct NativeReply {
    WebKitScriptMessageReply* reply;
    JSCContext* js;

    NativeReply(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), js(JSC_CONTEXT(g_object_ref(c))) {}
    NativeReply(const NativeReply&) = delete;
    NativeReply& operator=(const NativeReply&) = delete;
    ~NativeReply() {
        run_on_main([r = reply, c = js] {
            webkit_script_message_reply_unref(r);
            g_object_unref(c);
        });
    }

    void answer(std::string text) {
        auto* r = webkit_script_message_reply_ref(reply);
        auto* c = JSC_CONTEXT(g_object_ref(js));
        run_on_main([r, c, text = std::move(text)] {
            JSCValue* v = jsc_value_new_string(c, text.c_str());
            webkit_script_message_reply_return_value(r, v);
            g_object_unref(v);
            webkit_script_message_reply_unref(r);
            g_object_unref(c);
        });
    }
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    auto native = std::make_shared<NativeReply>(reply, jsc_value_get_context(value));
    std::string text;
    if (jsc_value_is_string(value)) {
        char* raw = jsc_value_to_string(value);
        text = raw;
        g_free(raw);
    }
    WebReply answer = [native](std::string t) { native->answer(std::move(t)); };
    if (w->spec.on_message) w->spec.on_message(std::move(text), std::move(answer));
    return TRUE;
}

gboolean on_press(GtkWidget*, GdkEventButton* ev, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    if (ev->type == GDK_BUTTON_PRESS && ev->button == 1) {
        w->pressed = true;
        w->press_button = static_cast<int>(ev->button);
        w->press_x_root = static_cast<int>(ev->x_root);
        w->press_y_root = static_cast<int>(ev->y_root);
        w->press_time = ev->time;
    }
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* ev, gpointer data) {
    auto& s = static_cast<WebWindow*>(data)->state;
    s.minimized = ev->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
    s.maximized = ev->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
    s.fullscreen = ev->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
    s.focused = ev->new_window_state & GDK_WINDOW_STATE_FOCUSED;
    return FALSE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (w->spec.allow_navigation && w->spec.allow_navigation(uri ? uri : "")) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    w->view = nullptr;
    w->window = nullptr;
    if (w->spec.on_closed) w->spec.on_closed();
}

void set_icon(GtkWindow* window, const WebIcon& icon) {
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

void set_background(GtkWindow* window, WebKitWebView* view, const WebColor& c) {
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

// Asks the server: a press seen earlier may have been released since.
bool primary_button_held(const WebWindow& w) {
    GdkWindow* win = gtk_widget_get_window(GTK_WIDGET(w.window));
    if (!win) return false;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(win)));
    GdkModifierType mask{};
    gdk_window_get_device_position(win, pointer, nullptr, nullptr, &mask);
    return mask & GDK_BUTTON1_MASK;
}

}  // namespace

WebContext* new_web_context(const std::string& scheme, SchemeHandler handler) {
    auto* c = new WebContext{webkit_web_context_new(), std::move(handler)};
    webkit_web_context_register_uri_scheme(
        c->context, scheme.c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
            const auto* ctx = static_cast<WebContext*>(data);
            SchemeRequest r{webkit_uri_scheme_request_get_uri(request), webkit_uri_scheme_request_get_path(request)};
            answer_scheme(request, ctx->handler(r));
        },
        c, nullptr);
    auto* security = webkit_web_context_get_security_manager(c->context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    return c;
}

WebWindowOpened open_web_window(WebContext& context, WebWindowSpec spec) {
    auto* w = new WebWindow;
    w->spec = std::move(spec);
    const WebWindowSpec& s = w->spec;

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    const char* allow[] = {s.script_pages.c_str(), nullptr};
    for (const auto& src : s.scripts) {
        WebKitUserScript* script = webkit_user_script_new(src.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    }
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(ucm, s.message_channel.c_str(),
                                                                                nullptr)) {
        g_object_unref(ucm);
        return {nullptr, "message channel not registered"};
    }
    g_signal_connect(ucm, ("script-message-with-reply-received::" + s.message_channel).c_str(), G_CALLBACK(on_message),
                     w);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    if (s.console_to_stdout) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.context,
                                              "user-content-manager", ucm, "settings", settings, nullptr));
    g_object_unref(ucm);
    g_object_unref(settings);
    w->view = view;

    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    w->window = window;
    gtk_window_set_title(window, s.title.c_str());
    gtk_window_set_decorated(window, s.decorations);
    gtk_window_set_resizable(window, s.resizable);
    gtk_window_set_default_size(window, s.width, s.height);
    // A fixed-size window takes its size from its content.
    if (!s.resizable) gtk_widget_set_size_request(GTK_WIDGET(view), s.width, s.height);
    gtk_window_set_deletable(window, s.closable);
    if (s.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_accept_focus(window, s.focus);
    set_icon(window, s.icon);
    if (s.background) set_background(window, view, *s.background);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), w);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), w);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), w);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), w);
    return {w, {}};
}

void load_start_page(WebWindow& w) {
    webkit_web_view_load_uri(w.view, w.spec.start_uri.c_str());
    if (w.spec.visible) {
        gtk_widget_show_all(GTK_WIDGET(w.window));
        if (w.spec.focus) gtk_window_present(w.window);
    }
}

std::string current_uri(const WebWindow& w) {
    const char* uri = w.view ? webkit_web_view_get_uri(w.view) : nullptr;
    return uri ? uri : "";
}

void evaluate_script(WebWindow& w, const std::string& script) {
    if (!w.view) return;
    webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

WebWindowState window_state(const WebWindow& w) { return w.state; }

void minimize_window(WebWindow& w) { gtk_window_iconify(w.window); }
void close_window(WebWindow& w) { gtk_window_close(w.window); }
void destroy_window(WebWindow& w) {
    if (w.window) gtk_widget_destroy(GTK_WIDGET(w.window));
}
void set_maximized(WebWindow& w, bool maximized) {
    if (maximized)
        gtk_window_maximize(w.window);
    else
        gtk_window_unmaximize(w.window);
}

bool begin_move_drag(WebWindow& w) {
    if (!w.pressed || !primary_button_held(w)) return false;
    gtk_window_begin_move_drag(w.window, w.press_button, w.press_x_root, w.press_y_root, w.press_time);
    return true;
}

std::string title(const WebWindow& w) {
    const char* t = gtk_window_get_title(w.window);
    return t ? t : "";
}
bool is_decorated(const WebWindow& w) { return gtk_window_get_decorated(w.window); }
bool is_resizable(const WebWindow& w) { return gtk_window_get_resizable(w.window); }
bool is_visible(const WebWindow& w) { return gtk_widget_get_visible(GTK_WIDGET(w.window)); }
int scale_factor(const WebWindow& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window)); }
std::pair<int, int> view_size(const WebWindow& w) {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(w.view), &a);
    return {a.width, a.height};
}

std::string web_engine_version() {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
}

void* native_window(const WebWindow& w) { return w.window; }
void* native_view(const WebWindow& w) { return w.view; }

}  // namespace tarvex::window
