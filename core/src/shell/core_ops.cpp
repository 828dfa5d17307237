/*
 * Builds the table from operation name to handler in which a page's call is looked up. A handler
 * gets the calling surface and owns the call, checks its arguments before it acts, and answers
 * through resolve or reject. Window handlers work on the surface they are given; handlers that
 * need shell-wide state keep a weak pointer and lock it for each call.
 */
#include <optional>
#include <string>

#include "shell/core_ops.hpp"

#include "window/web_window.hpp"

namespace tarvex::shell {

namespace {

using json = nlohmann::json;

// Gives nothing for args that are not an object, for a missing key and for a value that is not a
// string, so the handlers report all three alike. An empty string counts as present.
std::optional<std::string> text_arg(const OpCall& call, const char* key) {
    if (!call.args.is_object()) return std::nullopt;
    auto it = call.args.find(key);
    if (it == call.args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

void bad_args(OpCall& call, const char* key) {
    call.reject("invalid args `" + std::string(key) + "` for command `" + call.name + "`");
}

// The window is dereferenced unchecked here and in the handlers below: on_message refuses a call
// whose surface has lost its window before a handler runs.
int scale_of(ShellSurface& s) { return window::scale_factor(*s.window); }

}  // namespace

// The answer to a call that the allow list lets through but that has no handler in the table.
std::string op_unsupported(const std::string& name) { return "Command " + name + " not supported"; }

ShellOps core_operations(const std::shared_ptr<ShellState>& shared) {
    // The table is stored in the very state it refers to. A strong pointer in a handler would
    // close a cycle and keep the state alive for good.
    std::weak_ptr<ShellState> weak = shared;
    ShellOps ops;

    // Events: listeners live in the page; the native side only checks the call.
    ops["event|listen"] = [](ShellSurface&, OpCall call) {
        if (!text_arg(call, "event")) return bad_args(call, "event");
        auto h = call.args.find("handler");
        if (h == call.args.end() || !h->is_number_integer()) return bad_args(call, "handler");
        // The page's own handler number is the answer. Nothing is stored here, which is why
        // unlisten has nothing to remove.
        call.resolve(*h);
    };
    ops["event|unlisten"] = [](ShellSurface&, OpCall call) {
        if (!text_arg(call, "event")) return bad_args(call, "event");
        call.resolve(nullptr);
    };
    // One factory makes both operations. Untargeted, `target` stays empty and deliver_event
    // reaches every open window; targeted, a string is required and is compared with the surface
    // labels.
    auto emit = [weak](bool targeted) {
        return [weak, targeted](ShellSurface&, OpCall call) {
            auto event = text_arg(call, "event");
            if (!event) return bad_args(call, "event");
            std::optional<std::string> target;
            if (targeted) {
                target = text_arg(call, "target");
                if (!target) return bad_args(call, "target");
            }
            auto p = call.args.find("payload");
            // deliver_event pastes the payload into a script, so it must be JSON text: a call
            // without a payload sends null.
            const std::string payload = p == call.args.end() ? "null" : p->dump();
            if (auto state = weak.lock()) deliver_event(*state, target, *event, payload);
            call.resolve(nullptr);
        };
    };
    ops["event|emit"] = emit(false);
    ops["event|emit_to"] = emit(true);

    // The window the call came from.
    ops["window|minimize"] = [](ShellSurface& s, OpCall call) {
        window::minimize_window(*s.window);
        call.resolve(nullptr);
    };
    ops["window|close"] = [](ShellSurface& s, OpCall call) {
        // The answer goes out first, because the page waiting for it goes away with the window.
        call.resolve(nullptr);
        window::close_window(*s.window);
    };
    ops["window|start_dragging"] = [](ShellSurface& s, OpCall call) {
        if (!window::begin_move_drag(*s.window)) return call.reject("no pointer press to drag from");
        call.resolve(nullptr);
    };
    // Sent by a double press on a drag region; a fixed-size window stays as it is.
    ops["window|internal_toggle_maximize"] = [](ShellSurface& s, OpCall call) {
        if (window::is_resizable(*s.window))
            window::set_maximized(*s.window, !window::window_state(*s.window).maximized);
        call.resolve(nullptr);
    };
    ops["window|title"] = [](ShellSurface& s, OpCall call) { call.resolve(window::title(*s.window)); };
    ops["window|is_decorated"] = [](ShellSurface& s, OpCall call) { call.resolve(window::is_decorated(*s.window)); };
    ops["window|is_resizable"] = [](ShellSurface& s, OpCall call) { call.resolve(window::is_resizable(*s.window)); };
    ops["window|is_minimized"] = [](ShellSurface& s, OpCall call) {
        call.resolve(window::window_state(*s.window).minimized);
    };
    ops["window|is_maximized"] = [](ShellSurface& s, OpCall call) {
        call.resolve(window::window_state(*s.window).maximized);
    };
    ops["window|is_fullscreen"] = [](ShellSurface& s, OpCall call) {
        call.resolve(window::window_state(*s.window).fullscreen);
    };
    ops["window|is_focused"] = [](ShellSurface& s, OpCall call) {
        call.resolve(window::window_state(*s.window).focused);
    };
    ops["window|is_visible"] = [](ShellSurface& s, OpCall call) { call.resolve(window::is_visible(*s.window)); };
    ops["window|scale_factor"] = [](ShellSurface& s, OpCall call) { call.resolve(scale_of(s)); };
    ops["window|inner_size"] = [](ShellSurface& s, OpCall call) {
        const auto [width, height] = window::view_size(*s.window);
        // The view size is multiplied by the integer scale factor: a view of 800 by 600 at scale 2
        // is answered as 1600 by 1200.
        call.resolve(json{{"width", width * scale_of(s)}, {"height", height * scale_of(s)}});
    };
    ops["window|list"] = [weak](ShellSurface&, OpCall call) {
        // Made an array from the start, so that no surfaces gives [] and not null. Labels come in
        // the order the windows were created.
        json labels = json::array();
        if (auto state = weak.lock())
            for (const auto& s : state->surfaces) labels.push_back(s->label);
        call.resolve(labels);
    };

    ops["app|name"] = [weak](ShellSurface&, OpCall call) {
        // With the state gone this handler answers nothing; the dropped call is then rejected by
        // the destructor of PendingReply.
        if (auto state = weak.lock()) call.resolve(state->context.config.product_name);
    };
    ops["app|version"] = [weak](ShellSurface&, OpCall call) {
        if (auto state = weak.lock()) call.resolve(state->context.config.version.to_string());
    };
    ops["app|identifier"] = [weak](ShellSurface&, OpCall call) {
        if (auto state = weak.lock()) call.resolve(state->context.config.identifier);
    };
    ops["app|shell_version"] = [](ShellSurface&, OpCall call) { call.resolve(window::web_engine_version()); };
    ops["app|bundle_type"] = [weak](ShellSurface&, OpCall call) {
        if (auto state = weak.lock()) call.resolve(state->context.config.bundle_kind);
    };
    return ops;
}

}  // namespace tarvex::shell
