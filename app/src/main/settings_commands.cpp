/*
 * Reads and changes the settings of the one Launcher in AppState for the page. The account and dil
 * setters answer "null" once the config is saved; set_uo_dir answers with the folder's check.
 */
#include "main/settings_commands.hpp"

#include "base/white_space.hpp"
#include "lib/uo_dir_choice.hpp"
#include "main/ui_state.hpp"
#include "main/uo_dir_reply.hpp"

namespace tarvex {

Result<std::string> status_command(AppState& state) {
    UiState s;
    {
        std::lock_guard lock(state.launcher_lock);
        // Copied out under the lock, so the JSON is written without holding it.
        s = read_ui_state(state.launcher);
    }
    return ui_state_json(s);
}

Result<std::string> set_uo_dir_command(AppState& state, const std::string& path) {
    std::lock_guard lock(state.launcher_lock);
    auto check = TRY(state.launcher.set_uo_dir(std::filesystem::path(path)));
    return uo_dir_reply_json(uo_dir_reply(check));
}

Result<std::string> set_account_command(AppState& state, const std::string& name) {
    const std::string_view trimmed = trim_white_space(name);
    std::lock_guard lock(state.launcher_lock);
    Config& config = state.launcher.config;
    // A name of nothing but white space clears the account instead of storing an empty string.
    config.account = trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
    TRY(save_config(config, state.launcher.dir));
    return std::string("null");
}

Result<std::string> set_dil_command(AppState& state, const std::string& dil) {
    // Only the exact "en" is kept; "EN" or an empty string becomes "tr" without an error.
    const std::string value = dil == "en" ? "en" : "tr";
    std::lock_guard lock(state.launcher_lock);
    Config& config = state.launcher.config;
    config.dil = value;
    TRY(save_config(config, state.launcher.dir));
    return std::string("null");
}

}  // namespace tarvex
