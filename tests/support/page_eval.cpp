/*
 * Gives tests a display and a GLib loop turned by hand, and runs page scripts on top of both.
 * page_eval() only starts its script; the completion callback runs while pump_until() turns the
 * default main context, so the call belongs on the thread that owns that context.
 */
#include "support/page_eval.hpp"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/xvfb.hpp"

namespace tarvex::testing {

// Both statics are set on the first call: the server lives until the process exits, and a failed
// start is remembered, not tried again. Call this before GTK opens a display, as the variables
// count from then on.
bool have_web_display() {
    static Xvfb xvfb;
    static const bool ok = [] {
        if (!start_xvfb(xvfb)) return false;
        setenv("DISPLAY", xvfb.display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("GDK_BACKEND", "x11", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
        setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        return true;
    }();
    return ok;
}

bool pump_until(const std::function<bool()>& done, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        // Sleeps only when nothing was dispatched, so queued events are worked off without delay.
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string page_eval(WebKitWebView* view, const std::string& body, int ms) {
    struct Out {
        bool done = false;
        std::string text;
    } out;
    // An expression or a block in braces fits after the arrow. The string hi comes back with its
    // JSON quotes, as does a THROWN text.
    const std::string fn = "try { return JSON.stringify(await (async () => " + body +
                           ")()); } catch (e) { return JSON.stringify('THROWN: ' + (typeof e === 'string' ? e : "
                           "String(e && e.message || e))); }";
    webkit_web_view_call_async_javascript_function(
        view, fn.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* src, GAsyncResult* res, gpointer data) {
            auto* o = static_cast<Out*>(data);
            GError* err = nullptr;
            JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, &err);
            // No value means an error outside the script's own try, such as a syntax error; this
            // text is not JSON.
            if (!v) {
                o->text = std::string("EVAL ERROR: ") + (err ? err->message : "?");
                if (err) g_error_free(err);
            } else {
                char* s = jsc_value_is_undefined(v) ? nullptr : jsc_value_to_string(v);
                o->text = s ? s : "undefined";
                g_free(s);
                g_object_unref(v);
            }
            o->done = true;
        },
        &out);
    if (!pump_until([&] { return out.done; }, ms)) return "TIMEOUT";
    return out.text;
}

}  // namespace tarvex::testing
