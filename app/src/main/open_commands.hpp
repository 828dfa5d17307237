#pragma once
// Handing things to the desktop: the data folder to the file browser and a
// web address to the default browser, both through the system opener. The
// launcher never waits for it and keeps nothing of it.
#include <string>

#include "base/error.hpp"
#include "main/app_state.hpp"

namespace tarvex {

// The desktop's opener for folders and addresses.
inline constexpr const char* SYSTEM_OPENER = "xdg-open";

// Only http:// and https:// (exact, lower case): any other scheme would let
// the page open local files or programs. Otherwise "desteklenmeyen adres: {}".
Status open_external(const std::string& url);

// Opens the data folder (and nothing else) under the launcher lock.
Result<std::string> open_profile_command(AppState& state);
Result<std::string> disari_ac_command(const std::string& url);

}  // namespace tarvex
