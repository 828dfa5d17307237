#pragma once
// The commands that read and change the player's settings. Each holds the
// launcher lock for its body; a setter changes memory first and then writes
// the whole config.json, so a failed write leaves the change in memory.
#include <string>

#include "base/error.hpp"
#include "main/app_state.hpp"

namespace tarvex {

Result<std::string> status_command(AppState& state);
Result<std::string> set_uo_dir_command(AppState& state, const std::string& path);
Result<std::string> set_account_command(AppState& state, const std::string& name);
Result<std::string> set_dil_command(AppState& state, const std::string& dil);

}  // namespace tarvex
