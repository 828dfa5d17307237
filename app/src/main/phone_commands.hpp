#pragma once
// The page's phone transfer: start a server on the client folder, poll its
// progress, stop it. The phone lock is held only to read, swap or take the
// server, and never together with the launcher lock.
#include <string>

#include "base/error.hpp"
#include "main/app_state.hpp"

namespace tarvex {

// {"files","svg","total","url"}; "busy" during a job, "not_ready" before the
// first install, otherwise the start's own error text.
Result<std::string> phone_start_command(AppState& state);
// The server's PhoneStatus, or null when there is none.
std::string phone_status_command(AppState& state);
// Always null.
std::string phone_stop_command(AppState& state);

}  // namespace tarvex
