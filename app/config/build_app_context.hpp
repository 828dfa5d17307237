#pragma once
// The window application's context: the compiled-in configuration and
// capability, the package information, the front end, the window icon and
// the shell's page scripts.
#include <string_view>

#include "base/error.hpp"
#include "shell/app_context.hpp"

namespace tarvex {

// An error here means the compiled-in data is broken; start-up stops on it.
Result<shell::AppContext> build_app_context(shell::EmbeddedAssets assets);

// The pieces, for tests.
Result<shell::AppConfig> parse_app_config(std::string_view text);
Result<shell::Capability> parse_capability(std::string_view text);

}  // namespace tarvex
