#pragma once
// The launcher's self-update flows behind the two commands
// (launcher_update_commands.hpp gives their page-call forms). Both work on the application handle
// alone (no AppState, no lock, no busy flag) and build their own updater from
// the shell's self-update component on every call.
#include <optional>
#include <string>

#include "base/error.hpp"
#include "shell/shell_app.hpp"

namespace tarvex {

inline constexpr const char* LAUNCHER_UPDATE_PROGRESS = "launcher_update_progress";
inline constexpr const char* LAUNCHER_UPDATE_INSTALL = "launcher_update_install";

struct UpdateInfo {
    std::string version;
    std::optional<std::string> notes;
};

// {"version":...,"notes":...}, in this order.
std::string update_info_json(const UpdateInfo& info);

// The UpdateInfo JSON of a newer release, "null" when none is offered (a feed
// without an entry for this platform included), or the error.
Result<std::string> launcher_update_check(const shell::AppHandle& app);

// "null" when no newer release is offered, or the error; none when the
// release was installed and the application is restarting, so that no answer
// is due.
std::optional<Result<std::string>> launcher_update_apply(const shell::AppHandle& app);

}  // namespace tarvex
