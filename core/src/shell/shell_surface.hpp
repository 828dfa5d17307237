#pragma once
// One window of the shell with its web view, and the form in which the
// shell's own operations ("window|minimize", "dialog|open") are called.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace tarvex::webview {

struct ShellSurface {
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    bool focused = false;
    // The last primary-button press on the view: a drag starts from it.
    bool pressed = false;
    int press_button = 0;
    int press_x_root = 0;
    int press_y_root = 0;
    guint32 press_time = 0;
};

// One call of a shell operation, answered once on the main thread.
struct OpCall {
    std::string name;
    // In the page's own key order, so a payload it emits reaches listeners as written.
    nlohmann::ordered_json args;
    std::function<void(const nlohmann::json& value)> resolve;
    std::function<void(const nlohmann::json& value)> reject;
    // Resolves with a JSON text written by the operation itself.
    std::function<void(std::string json_text)> resolve_text;
};

// Runs on the main thread, with the window the call came from.
using ShellOp = std::function<void(ShellSurface& surface, OpCall call)>;
using ShellOps = std::map<std::string, ShellOp, std::less<>>;

std::string op_unsupported(const std::string& name);  // "Command {} not supported"

}  // namespace tarvex::webview
