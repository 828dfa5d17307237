#pragma once
// The window's single application state, shared by every command.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "lib/launcher.hpp"
#include "main/fifo_mutex.hpp"
#include "phone/phone_server.hpp"
#include "shell/shell_app.hpp"

namespace tarvex {

struct AppState {
    // The launcher context; every command that reads or changes it holds this
    // lock, and waiters are served in the order in which they asked.
    FifoMutex launcher_lock;
    Launcher launcher;
    // state.json as this window last read it or a job of it left it, under
    // the launcher lock: a job tells by it whether another launcher has
    // written the file since.
    State state_on_disk;

    // The running phone server, if any; held only to read, swap or take it.
    std::mutex phone_lock;
    std::optional<PhoneServer> phone;
    // How a phone server is started on the client folder; tests serve on
    // loopback instead of the local network.
    // The folder is the client folder, opened beneath the data folder.
    std::function<Result<PhoneServer>(platform::BeneathRoot)> start_phone = [](platform::BeneathRoot folder) {
        return PhoneServer::start(std::move(folder));
    };

    // True while update, play or repair runs; atomic operations only.
    std::atomic<bool> busy{false};

    explicit AppState(Launcher l) : launcher(std::move(l)), state_on_disk(launcher.state) {}
};

// The state that setup_app registered with `app`, or null before set-up.
std::shared_ptr<AppState> app_state_of(const shell::AppHandle& app);

}  // namespace tarvex
