/*
 * Turns the page's start, poll and stop calls into changes of the one optional server in AppState.
 * Start opens the client folder under the launcher lock, starts a new server with no lock held,
 * then swaps it in under the phone lock. Status and stop act on whatever server is there at that
 * moment.
 */
#include "main/phone_commands.hpp"

#include "base/json_writer.hpp"

namespace tarvex {

namespace {

std::string phone_start_json(const PhoneServer& server) {
    json::Writer w(json::Writer::Layout::Compact);
    w.begin_object();
    w.key("files");
    w.uint(server.files);
    w.key("svg");
    w.string(server.svg);
    w.key("total");
    w.uint(server.total);
    w.key("url");
    w.string(server.url);
    w.end_object();
    return std::move(w).take();
}

}  // namespace

Result<std::string> phone_start_command(AppState& state) {
    if (state.busy.load()) return fail("busy");
    platform::BeneathRoot client;
    {
        std::lock_guard lock(state.launcher_lock);
        const Launcher& launcher = state.launcher;
        if (launcher.state.manifest_generated.empty()) return fail("not_ready");
        // Served through the data folder the window holds, never through a
        // link at the client folder's name.
        client = TRY(platform::open_root_beneath(launcher.dir, "client"));
    }
    // A failed start returns here, before the swap, so a server that is already running stays in
    // place.
    auto server = TRY(state.start_phone(std::move(client)));
    // Built before the move below, which leaves nothing in `server` to read.
    std::string reply = phone_start_json(server);

    std::optional<PhoneServer> old;
    {
        std::lock_guard lock(state.phone_lock);
        old = std::exchange(state.phone, std::move(server));
    }
    // The replaced server stops here, outside the lock.
    old.reset();
    return reply;
}

std::string phone_status_command(AppState& state) {
    std::lock_guard lock(state.phone_lock);
    return state.phone ? phone_status_json(state.phone->status()) : std::string("null");
}

std::string phone_stop_command(AppState& state) {
    std::optional<PhoneServer> taken;
    {
        std::lock_guard lock(state.phone_lock);
        taken = std::exchange(state.phone, std::nullopt);
    }
    // Stopped after the lock is released, so a status poll need not wait for the shutdown.
    if (taken) taken->stop();
    return "null";
}

}  // namespace tarvex
