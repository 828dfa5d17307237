#pragma once
// A window-less stand-in for the web-view shell, for driving the window
// commands in tests: tasks run on threads of their own (joined at the end),
// events are recorded, and every call's answer can be awaited. Answers and
// events share one sequence counter, so tests can tell what came first.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/shell_app.hpp"

namespace tarvex::testing {

struct CallAnswer {
    bool ok = false;
    std::string json;  // the resolved JSON text, or the rejected JSON value
    long seq = 0;
};

struct PendingCall {
    bool handled = false;  // what the dispatcher reported

    std::optional<CallAnswer> peek() const;
    // Waits up to `limit`; none when the call is still pending then.
    std::optional<CallAnswer> wait(std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
    bool answered() const { return peek().has_value(); }
    int answers() const;

    mutable std::mutex mutex;
    mutable std::condition_variable cv;
    std::optional<CallAnswer> answer;
    int count = 0;
};

struct ShellEvent {
    std::string name;
    std::string payload;
    long seq = 0;
};

struct CommandShell {
    shell::AppHandle app = std::make_shared<shell::ShellApp>();
    std::atomic<bool> emit_fails{false};  // emit reports failure (the event is still recorded)

    CommandShell();
    ~CommandShell();  // joins every task thread
    CommandShell(const CommandShell&) = delete;
    CommandShell& operator=(const CommandShell&) = delete;

    // Dispatches one page call. Not handled: the shell's "Command {} not found".
    std::shared_ptr<PendingCall> call(const std::string& name, nlohmann::json args = nlohmann::json::object());
    // call() and wait; fails the test when no answer comes.
    CallAnswer run(const std::string& name, nlohmann::json args = nlohmann::json::object());

    std::vector<ShellEvent> events() const;
    long now() const { return seq_.load(); }
    long next_seq() { return ++seq_; }

private:
    mutable std::mutex mutex_;
    std::vector<ShellEvent> events_;
    std::vector<std::thread> threads_;
    std::atomic<long> seq_{0};
};

// The JSON string of `text`, as a rejection carries it.
std::string json_text(const std::string& text);

}  // namespace tarvex::testing
