#pragma once
// One window of the shell with its web view, and the form in which the
// shell's own operations ("window|minimize", "dialog|open") are called.
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "window/web_window.hpp"

namespace tarvex::shell {

struct ShellSurface {
    std::string label;
    window::WebWindow* window = nullptr;  // null once the window is gone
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

}  // namespace tarvex::shell
