#include "main/launcher_update_commands.hpp"

#include "main/answer.hpp"
#include "main/call_args.hpp"
#include "main/launcher_update.hpp"

namespace tarvex {

void launcher_update_check_command(shell::CallRecord call) {
    auto app = app_arg(call);
    if (!app) return answer(call, std::unexpected(app.error()));
    answer(call, launcher_update_check(*app));
}

void launcher_update_apply_command(shell::CallRecord call) {
    auto app = app_arg(call);
    if (!app) return answer(call, std::unexpected(app.error()));
    // No answer on the road of a successful install: the process is ending.
    if (auto result = launcher_update_apply(*app)) answer(call, *result);
}

}  // namespace tarvex
