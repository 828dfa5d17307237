// Until the self-update component exists, both commands take their argument
// and refuse with a plain text; the page treats a failed silent check as
// "nothing new".
#include "main/launcher_update_commands.hpp"

#include "main/answer.hpp"
#include "main/call_args.hpp"

namespace tarvex {

namespace {

constexpr const char* SELF_UPDATE_UNAVAILABLE = "Launcher güncellemesi bu sürümde kullanılamıyor";

void refuse(CallRecord& call) {
    if (auto app = app_arg(call); !app) return answer(call, std::unexpected(app.error()));
    answer(call, fail(SELF_UPDATE_UNAVAILABLE));
}

}  // namespace

void launcher_update_check_command(CallRecord call) { refuse(call); }

void launcher_update_apply_command(CallRecord call) { refuse(call); }

}  // namespace tarvex
