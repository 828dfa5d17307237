#include <cstddef>
#include <iterator>
#include <memory>
#include <string_view>

#include "main/answer.hpp"
#include "main/app_state.hpp"
#include "main/call_args.hpp"
#include "main/commands.hpp"
#include "main/job_commands.hpp"
#include "main/launcher_update_commands.hpp"
#include "main/open_commands.hpp"
#include "main/phone_commands.hpp"
#include "main/preflight.hpp"
#include "main/settings_commands.hpp"
#include "main/site_commands.hpp"

namespace tarvex {

namespace {

// Each handler takes its arguments in order (page keys, then app, then
// state); the first that fails is the answer and the body does not run.
using Handler = void (*)(shell::CallRecord&);

void with_state(shell::CallRecord& call, Result<std::string> (*body)(AppState&)) {
    auto state = state_arg(call);
    if (!state) return answer(call, std::unexpected(state.error()));
    answer(call, body(**state));
}

void with_text_and_state(shell::CallRecord& call, std::string_view key,
                         Result<std::string> (*body)(AppState&, const std::string&)) {
    auto text = text_arg(call, key);
    if (!text) return answer(call, std::unexpected(text.error()));
    auto state = state_arg(call);
    if (!state) return answer(call, std::unexpected(state.error()));
    answer(call, body(**state, *text));
}

void job(shell::CallRecord& call, Result<std::string> (*body)(AppState&, const shell::AppHandle&)) {
    auto app = app_arg(call);
    if (!app) return answer(call, std::unexpected(app.error()));
    auto state = state_arg(call);
    if (!state) return answer(call, std::unexpected(state.error()));
    answer(call, body(**state, *app));
}

void site(shell::CallRecord& call, std::string (*body)(const std::string&, const std::string&)) {
    auto site = text_arg(call, "site");
    if (!site) return answer(call, std::unexpected(site.error()));
    auto dil = text_arg(call, "dil");
    if (!dil) return answer(call, std::unexpected(dil.error()));
    answer(call, body(*site, *dil));
}

struct Command {
    std::string_view name;
    bool at_once;  // run inside the dispatcher's call, never waiting for the launcher lock
    Handler run;
};

// Counted by the compiler: a row left out is a command the page cannot call,
// never a row with no handler.
constexpr Command COMMANDS[] = {
    {"status", false, [](shell::CallRecord& c) { with_state(c, status_command); }},
    {"set_uo_dir", false, [](shell::CallRecord& c) { with_text_and_state(c, "path", set_uo_dir_command); }},
    {"set_account", false, [](shell::CallRecord& c) { with_text_and_state(c, "name", set_account_command); }},
    {"set_dil", false, [](shell::CallRecord& c) { with_text_and_state(c, "dil", set_dil_command); }},
    {"preflight", false, [](shell::CallRecord& c) { with_state(c, preflight_command); }},
    {"update", false, [](shell::CallRecord& c) { job(c, update_command); }},
    {"play", false, [](shell::CallRecord& c) { job(c, play_command); }},
    {"repair", false, [](shell::CallRecord& c) { job(c, repair_command); }},
    {"open_profile", false, [](shell::CallRecord& c) { with_state(c, open_profile_command); }},
    {"disari_ac", true,
     [](shell::CallRecord& c) {
         auto url = text_arg(c, "url");
         if (!url) return answer(c, std::unexpected(url.error()));
         answer(c, disari_ac_command(*url));
     }},
    {"duyurular", false, [](shell::CallRecord& c) { site(c, duyurular_command); }},
    {"sunucu_durumu", false, [](shell::CallRecord& c) { site(c, sunucu_durumu_command); }},
    {"phone_start", false, [](shell::CallRecord& c) { with_state(c, phone_start_command); }},
    {"phone_status", true,
     [](shell::CallRecord& c) {
         with_state(c, [](AppState& s) -> Result<std::string> { return phone_status_command(s); });
     }},
    {"phone_stop", true,
     [](shell::CallRecord& c) {
         with_state(c, [](AppState& s) -> Result<std::string> { return phone_stop_command(s); });
     }},
    {"launcher_update_check", false, [](shell::CallRecord& c) { launcher_update_check_command(std::move(c)); }},
    {"launcher_update_apply", false, [](shell::CallRecord& c) { launcher_update_apply_command(std::move(c)); }},
};

constexpr bool every_row_complete() {
    for (std::size_t i = 0; i < std::size(COMMANDS); ++i) {
        if (COMMANDS[i].name.empty() || COMMANDS[i].run == nullptr) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (COMMANDS[j].name == COMMANDS[i].name) return false;
    }
    return true;
}
static_assert(every_row_complete(), "every command has a name of its own and a handler");

}  // namespace

bool dispatch_command(shell::CallRecord call) {
    const Command* command = nullptr;
    for (const Command& c : COMMANDS)
        if (c.name == call.name) command = &c;  // whole name, case-sensitive
    if (command == nullptr) return false;

    if (command->at_once || !call.app || !call.app->spawn) {
        // Also a call without a runtime to spawn on is answered here rather
        // than left pending for ever.
        command->run(call);
        return true;
    }
    // Nobody waits for the task; the page's call stays pending until it answers.
    auto pending = std::make_shared<shell::CallRecord>(std::move(call));
    const shell::AppHandle app = pending->app;
    app->spawn([run = command->run, pending] { run(*pending); });
    return true;
}

}  // namespace tarvex
