#pragma once
// What the window's native side uses of the web-view shell: the application
// handle (events, detached tasks, managed values, process exit) and one page
// call with its answer. The shell (shell.hpp) fills these in; tests fill them
// with plain callbacks, so the commands can be driven without a window.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace tarvex::shell {

struct ShellApp {
    // Sends `payload` (JSON text) as event `name` to every listener of every
    // web view of the application. False when it could not be sent.
    std::function<bool(const std::string& name, const std::string& payload)> emit;
    // Runs `task` on the shell's task runtime; nobody waits for it.
    std::function<void(std::function<void()>)> spawn;
    // Runs blocking work (file copies and the like) off the task threads.
    std::function<void(std::function<void()>)> spawn_blocking;
    // Ends the process with `code` once the shell has let go of its window.
    std::function<void(int code)> exit;

    // One managed value per type for the application's lifetime.
    template <class T>
    void manage(std::shared_ptr<T> value) {
        std::lock_guard lock(managed_mutex_);
        managed_[std::type_index(typeid(T))] = std::move(value);
    }
    template <class T>
    std::shared_ptr<T> managed() const {
        std::lock_guard lock(managed_mutex_);
        auto it = managed_.find(std::type_index(typeid(T)));
        return it == managed_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }

private:
    mutable std::mutex managed_mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> managed_;
};

using AppHandle = std::shared_ptr<ShellApp>;

// One command call of the page. Exactly one of `resolve` and `reject` is
// called, once: `resolve` with the result as JSON text, `reject` with a JSON
// value (the error text as a JSON string).
struct CallRecord {
    std::string name;
    nlohmann::json args = nlohmann::json::object();  // the page's argument object
    AppHandle app;
    std::function<void(std::string json)> resolve;
    std::function<void(std::string json)> reject;
};

// The command hook: true when the call was taken (it will be answered);
// false makes the shell reject it with "Command {} not found".
using CommandHook = std::function<bool(CallRecord call)>;

}  // namespace tarvex::shell
