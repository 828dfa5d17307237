/*
 * Gives window commands an app handle whose callbacks record events and run tasks on real threads,
 * and collects the answers to page calls. A call is dispatched with two callbacks that both settle
 * one shared PendingCall, on which a test can wait. Events and threads are guarded by the shell's
 * mutex, each answer by its own. The destructor joins the tasks before it clears the callbacks,
 * since running tasks may still use them.
 */
#include "support/command_shell.hpp"

#include <gtest/gtest.h>

#include "main/commands.hpp"

namespace tarvex::testing {

std::optional<CallAnswer> PendingCall::peek() const {
    std::lock_guard lock(mutex);
    return answer;
}

std::optional<CallAnswer> PendingCall::wait(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex);
    // The condition is tested before sleeping, so an answer that came earlier is returned at once,
    // and a spurious wake-up does not end the wait.
    cv.wait_for(lock, limit, [&] { return answer.has_value(); });
    return answer;
}

int PendingCall::answers() const {
    std::lock_guard lock(mutex);
    return count;
}

CommandShell::CommandShell() {
    app->emit = [this](const std::string& name, const std::string& payload) {
        std::lock_guard lock(mutex_);
        // The number is drawn under the lock, which keeps the list in sequence order when several
        // threads emit.
        events_.push_back({name, payload, next_seq()});
        return !emit_fails.load();
    };
    app->spawn = [this](std::function<void()> task) {
        std::lock_guard lock(mutex_);
        threads_.emplace_back(std::move(task));
    };
    app->spawn_blocking = app->spawn;
    app->exit = [](int) { ADD_FAILURE() << "the commands ended the process"; };
}

CommandShell::~CommandShell() {
    // Tasks may spawn tasks; join until none is left.
    for (;;) {
        std::vector<std::thread> threads;
        {
            // The threads are taken out under the lock but joined without it: a task that spawns
            // another needs this mutex, and joining it while holding the lock would deadlock.
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        if (threads.empty()) break;
        for (std::thread& t : threads) t.join();
    }
    // Break the cycle between the handle and the callbacks that point here.
    app->emit = nullptr;
    app->spawn = nullptr;
    app->spawn_blocking = nullptr;
}

std::shared_ptr<PendingCall> CommandShell::call(const std::string& name, nlohmann::json args) {
    auto pending = std::make_shared<PendingCall>();
    auto settle = [this, pending](bool ok, std::string json) {
        std::lock_guard lock(pending->mutex);
        ++pending->count;
        // The first answer stands. Later ones only raise the count, which lets a test notice a
        // call that was answered twice.
        if (!pending->answer) pending->answer = CallAnswer{ok, std::move(json), next_seq()};
        pending->cv.notify_all();
    };
    shell::CallRecord record;
    record.name = name;
    record.args = std::move(args);
    record.app = app;
    record.resolve = [settle](std::string json) { settle(true, std::move(json)); };
    record.reject = [settle](std::string json) { settle(false, std::move(json)); };
    pending->handled = dispatch_command(std::move(record));
    if (!pending->handled) settle(false, json_text("Command " + name + " not found"));
    return pending;
}

CallAnswer CommandShell::run(const std::string& name, nlohmann::json args) {
    auto pending = call(name, std::move(args));
    auto answer = pending->wait();
    if (!answer) {
        ADD_FAILURE() << name << " was not answered";
        return {};
    }
    return *answer;
}

std::vector<ShellEvent> CommandShell::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::string json_text(const std::string& text) { return nlohmann::json(text).dump(); }

}  // namespace tarvex::testing
